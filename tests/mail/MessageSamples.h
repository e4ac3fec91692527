/*
 * Supplies a fixed set of complete message sources that tests fetch by name or walk through in
 * turn. The list is built anew on each call, so callers share no state and may change their copy.
 * Each source is written with CRLF line ends, has an empty line between headers and body and ends
 * in a line break, so that a parser which splits it can be checked by joining the blocks again.
 * The expected values are kept in the tests, so a change to a source has to be matched there.
 */
#pragma once
// Message sources shaped like real mail, for the parse tests and the store round trips: plain
// text, HTML, multipart with attachments, signed, and non-UTF-8 text.

#include <QByteArray>
#include <QList>

namespace kivo::test {

// The name is the key for lookups, so it has to be unique. The source is bytes and not a QString
// because the samples use different character sets, and the koi8-r one is not valid UTF-8.
struct MessageSample {
    const char* name;
    QByteArray source;
};

// The list can be extended at will by tests that walk it, but an entry that is renamed or removed
// breaks the lookups by name.
inline QList<MessageSample> messageSamples() {
    // Each entry carries its own traps. "plain" has a line with a lone dot and two Received lines,
    // the newest on top. "html" has a style block and a remote picture that must leave nothing in
    // the text. "multipart" nests the alternatives inside the mixed part and adds an HTML
    // attachment that must not be taken for the body. "signed" folds its Content-Type over two
    // lines. "koi8-r" has no Message-ID and a raw 8-bit subject whose set is named just by the
    // Content-Type.
    return {
        {"plain",
         "Return-Path: <ann@x.org>\r\n"
         "Received: from mx.y.org by in.y.org; Mon, 1 Jul 2024 12:00:05 +0000\r\n"
         "Received: from out.x.org by mx.y.org; Mon, 1 Jul 2024 12:00:02 +0000\r\n"
         "From: Ann Example <ann@x.org>\r\n"
         "To: Bob <bob@y.org>\r\n"
         "Subject: Lunch on Friday?\r\n"
         "Date: Mon, 1 Jul 2024 14:00:00 +0200\r\n"
         "Message-ID: <plain-1@x.org>\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n"
         "Content-Transfer-Encoding: 8bit\r\n"
         "\r\n"
         "Hi Bob,\r\n"
         ".\r\n"
         "shall we meet at noon? Gr\xC3\xBC\xC3\x9F"
         "e\r\n"},
        {"html",
         "From: News <news@shop.example>\r\n"
         "To: bob@y.org\r\n"
         "Subject: =?UTF-8?Q?Angebot_der_Woche_=E2=80=93_50_%?=\r\n"
         "Date: Tue, 2 Jul 2024 08:15:00 -0400\r\n"
         "Message-ID: <html-2@shop.example>\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: text/html; charset=\"iso-8859-1\"\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n"
         "\r\n"
         "<html><head><style>p{color:red}</style></head><body><p>Sch=F6ne <b>Preise</b></p>\r\n"
         "<img src=3D\"http://tracker.example/pixel.gif\"><p>Bis bald</p></body></html>\r\n"},
        {"multipart",
         "From: Carl <carl@z.org>\r\n"
         "To: Ann <ann@x.org>, bob@y.org\r\n"
         "Cc: bob@y.org\r\n"
         "Subject: Re: The report\r\n"
         "Date: Wed, 3 Jul 2024 09:30:00 +0000\r\n"
         "Message-ID: <multi-3@z.org>\r\n"
         "In-Reply-To: <plain-1@x.org>\r\n"
         "References: <root@x.org> <plain-1@x.org>\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
         "\r\n"
         "This is a multi-part message in MIME format.\r\n"
         "--outer\r\n"
         "Content-Type: multipart/alternative; boundary=\"inner\"\r\n"
         "\r\n"
         "--inner\r\n"
         "Content-Type: text/plain; charset=us-ascii\r\n"
         "\r\n"
         "The report is attached.\r\n"
         "--inner\r\n"
         "Content-Type: text/html; charset=us-ascii\r\n"
         "\r\n"
         "<p>The report is <i>attached</i>.</p>\r\n"
         "--inner--\r\n"
         "--outer\r\n"
         "Content-Type: application/pdf; name=\"report.pdf\"\r\n"
         "Content-Disposition: attachment; filename=\"report.pdf\"\r\n"
         "Content-Transfer-Encoding: base64\r\n"
         "\r\n"
         "JVBERi0xLjQKJcOkw7zDtsOfCjIgMCBvYmoKPDwvTGVuZ3RoIDMgMCBSPj4Kc3RyZWFtCg==\r\n"
         "--outer\r\n"
         "Content-Type: text/html; name=\"notes.html\"\r\n"
         "Content-Disposition: attachment; filename=\"notes.html\"\r\n"
         "\r\n"
         "<p>attached html, not the body</p>\r\n"
         "--outer--\r\n"},
        {"signed",
         "From: Dan <dan@w.org>\r\n"
         "To: ann@x.org\r\n"
         "Subject: Signed note\r\n"
         "Date: Thu, 4 Jul 2024 10:00:00 +0100\r\n"
         "Message-ID: <signed-4@w.org>\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: multipart/signed; micalg=pgp-sha256; protocol=\"application/pgp-signature\";\r\n"
         "\tboundary=\"sig\"\r\n"
         "\r\n"
         "--sig\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n"
         "\r\n"
         "Signed text.\r\n"
         "--sig\r\n"
         "Content-Type: application/pgp-signature; name=\"signature.asc\"\r\n"
         "\r\n"
         "-----BEGIN PGP SIGNATURE-----\r\n"
         "iQEzBAEBCAAdFiEE\r\n"
         "-----END PGP SIGNATURE-----\r\n"
         "--sig--\r\n"},
        {"koi8-r",
         "From: =?koi8-r?B?98HTyczJyg==?= <vasily@mail.example>\r\n"
         "To: ann@x.org\r\n"
         "Subject: \xF0\xD2\xC9\xD7\xC5\xD4\r\n"
         "Date: Fri, 5 Jul 2024 18:45:00 +0300\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: text/plain; charset=koi8-r\r\n"
         "Content-Transfer-Encoding: 8bit\r\n"
         "\r\n"
         "\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2!\r\n"},
    };
}

}  // namespace kivo::test
