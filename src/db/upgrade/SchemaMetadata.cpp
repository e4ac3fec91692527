/*
 * Flattens the system tables of a Firebird database into a sorted map of text entries and compares
 * two such maps. Read runs one query per kind of object through eachRow; the helpers above it turn
 * type numbers, defaults and trigger kinds into words. Each key starts with the kind of object, so
 * a table and an index of the same name do not collide. FirstDifference relies on the map's key
 * order to walk both sides in step. A change to the wording of an entry affects both sides alike,
 * as long as both were read by the same code.
 */
#include "db/upgrade/SchemaMetadata.h"

#include "db/TDB.h"

#include <QStringList>

namespace kivo::upgrade {

namespace {

// System tables are read as stored: in an encrypted database the field ciphers must not touch
// their texts.
constexpr const char* kStored = " /*$Stored*/";

// NULL and blank text both become an empty string, so the two do not count as a difference. The
// trim also removes the padding of system names.
QString text(TSQL* sql, int column) {
    return sql->IsNull(column) ? QString() : sql->AsString(column).trimmed();
}

// The type of a field of RDB$FIELDS, from the columns field_type, sub_type, length,
// character_length, scale, precision, character_set_id at `first`.
QString typeText(TSQL* sql, int first) {
    // Reads seven neighbouring columns from `first` on, in the order of kFieldTypeColumns; the two
    // must be changed together.
    const int type = sql->AsInteger(first);
    const int subType = sql->IsNull(first + 1) ? 0 : sql->AsInteger(first + 1);
    const int length = sql->IsNull(first + 2) ? 0 : sql->AsInteger(first + 2);
    // Falls back to the length in bytes where no character length is stored.
    const int characters = sql->IsNull(first + 3) ? length : sql->AsInteger(first + 3);
    const int scale = sql->IsNull(first + 4) ? 0 : sql->AsInteger(first + 4);
    const int precision = sql->IsNull(first + 5) ? 0 : sql->AsInteger(first + 5);
    const QString charset = sql->IsNull(first + 6) ? QString() : QString(" charset %1").arg(sql->AsInteger(first + 6));
    // Whole-number types also store NUMERIC and DECIMAL, told apart by sub-type and scale. The
    // scale is stored as a negative number: type 16 with sub-type 2, precision 18 and scale -2
    // gives "DECIMAL(18,2)", while scale 0 and sub-type 0 give plain "BIGINT".
    const auto exact = [&](const char* name) {
        if (scale == 0 && subType == 0)
            return QString(name);
        return QString("%1(%2,%3)").arg(subType == 2 ? "DECIMAL" : "NUMERIC").arg(precision).arg(-scale);
    };
    switch (type) {
        case 7:
            return exact("SMALLINT");
        case 8:
            return exact("INTEGER");
        case 16:
            return exact("BIGINT");
        case 10:
            return "FLOAT";
        case 27:
            return "DOUBLE PRECISION";
        case 12:
            return "DATE";
        case 13:
            return "TIME";
        case 35:
            return "TIMESTAMP";
        case 23:
            return "BOOLEAN";
        case 14:
            return QString("CHAR(%1)%2").arg(characters).arg(charset);
        case 37:
            return QString("VARCHAR(%1)%2").arg(characters).arg(charset);
        case 261:
            return QString("BLOB SUB_TYPE %1%2").arg(subType).arg(charset);
        // A type number not listed above keeps its number and length in the text, so a change in
        // either still shows.
        default:
            return QString("type %1 (%2)").arg(type).arg(length);
    }
}

// Uses the alias f, so a query that inserts this list must name rdb$fields that way.
constexpr const char* kFieldTypeColumns =
    "f.rdb$field_type, f.rdb$field_sub_type, f.rdb$field_length, f.rdb$character_length, f.rdb$field_scale, "
    "f.rdb$field_precision, f.rdb$character_set_id";

// Adds the $Stored mark itself and calls `row` with the cursor on each row in turn. The callback
// only reads; moving on is left to the loop.
template <typename Row>
void eachRow(TDB& db, const QString& sqlText, Row row) {
    TSQL* sql = db.ExecReadSQL(sqlText + kStored);
    TSQLCloser closer(sql);
    for (; !sql->Eof(); sql->Next())
        row(sql);
}

// The "?" fills place 0 so that the type number can serve as the index. Numbers outside 1 to 6 are
// shown as they are.
QString triggerKind(int type) {
    // Firebird's encoding of single-event triggers: 1..6 before/after insert, update, delete.
    static const char* const kinds[] = {
        "?", "before insert", "after insert", "before update", "after update", "before delete", "after delete"};
    return type >= 1 && type <= 6 ? QString(kinds[type]) : QString("type %1").arg(type);
}

// Brings its own leading comma so that it can be appended directly, and collapses whitespace, so
// that the layout of a default does not count as a difference: "DEFAULT   0" gives ", DEFAULT 0".
QString describeDefault(const QString& source) {
    return source.isEmpty() ? QString() : ", " + source.simplified();
}

}  // namespace

SchemaMetadata SchemaMetadata::Read(TDB& db) {
    SchemaMetadata m;
    QMap<QString, QString>& e = m.entries_;

    // Fields named RDB$... are made by the engine for columns declared without a domain, under
    // numbered names that can differ between equal databases. They are left out here; their type
    // appears in the entry of the column.
    eachRow(db,
            QString("select f.rdb$field_name, f.rdb$null_flag, f.rdb$default_source, %1 from rdb$fields f "
                    "where coalesce(f.rdb$system_flag,0)=0 and f.rdb$field_name not starting with 'RDB$'")
                .arg(kFieldTypeColumns),
            [&](TSQL* sql) {
                // A domain of type BIGINT that is not null and defaults to 0 reads "BIGINT, not
                // null, DEFAULT 0". The type columns start at 3, after the three selected before
                // them.
                e.insert("domain " + text(sql, 0),
                         typeText(sql, 3) + (sql->IsNull(1) ? "" : ", not null") + describeDefault(text(sql, 2)));
            });

    eachRow(db,
            "select r.rdb$relation_name, r.rdb$relation_type, r.rdb$view_source from rdb$relations r "
            "where coalesce(r.rdb$system_flag,0)=0",
            [&](TSQL* sql) {
                const int type = sql->IsNull(1) ? 0 : sql->AsInteger(1);
                const QString name = text(sql, 0);
                // The view's text is stored whole, with only its outer blanks removed, so a change
                // of inner spacing or line breaks counts as a difference.
                if (type == 1)
                    e.insert("view " + name, text(sql, 2));
                else
                    e.insert("table " + name,
                             type == 0 ? QString("table") : QString("temporary table (kind %1)").arg(type));
            });

    eachRow(db,
            QString("select rf.rdb$relation_name, rf.rdb$field_name, rf.rdb$field_position, rf.rdb$field_source, "
                    "rf.rdb$null_flag, rf.rdb$default_source, r.rdb$relation_type, %1 from rdb$relation_fields rf "
                    "join rdb$relations r on r.rdb$relation_name=rf.rdb$relation_name "
                    "join rdb$fields f on f.rdb$field_name=rf.rdb$field_source "
                    "where coalesce(r.rdb$system_flag,0)=0")
                .arg(kFieldTypeColumns),
            [&](TSQL* sql) {
                const bool view = !sql->IsNull(6) && sql->AsInteger(6) == 1;
                const QString source = text(sql, 3);
                // The type columns start at 7, after the seven of this query's own. A full entry
                // reads like "position 3, BIGINT, domain DID, not null, DEFAULT 0".
                QString description = QString("position %1, %2").arg(sql->AsInteger(2)).arg(typeText(sql, 7));
                // A generated RDB$ name would make equal columns look different, so only a real
                // domain is named.
                if (!source.startsWith("RDB$"))
                    description += ", domain " + source;
                // For view columns only position, type and domain are compared.
                if (!view) {
                    if (!sql->IsNull(4) && sql->AsInteger(4) == 1)
                        description += ", not null";
                    description += describeDefault(text(sql, 5));
                }
                e.insert(QString("%1 %2.%3").arg(view ? "view column" : "column", text(sql, 0), text(sql, 1)),
                         description);
            });

    eachRow(db,
            "select rdb$procedure_name, rdb$procedure_source from rdb$procedures where coalesce(rdb$system_flag,0)=0",
            [&](TSQL* sql) { e.insert("procedure " + text(sql, 0), text(sql, 1)); });
    eachRow(db,
            QString("select p.rdb$procedure_name, p.rdb$parameter_name, p.rdb$parameter_type, p.rdb$parameter_number, "
                    "%1 from rdb$procedure_parameters p join rdb$fields f on f.rdb$field_name=p.rdb$field_source "
                    "where coalesce(p.rdb$system_flag,0)=0")
                .arg(kFieldTypeColumns),
            [&](TSQL* sql) {
                // Parameter type 0 is input. The number is part of the description, so a changed
                // order of parameters shows: the first input of type INTEGER reads "input 0,
                // INTEGER".
                e.insert(QString("procedure parameter %1.%2").arg(text(sql, 0), text(sql, 1)),
                         QString("%1 %2, %3")
                             .arg(sql->AsInteger(2) == 0 ? "input" : "output")
                             .arg(sql->AsInteger(3))
                             .arg(typeText(sql, 4)));
            });

    eachRow(db,
            "select rdb$trigger_name, rdb$relation_name, rdb$trigger_type, rdb$trigger_sequence, rdb$trigger_inactive, "
            "rdb$trigger_source from rdb$triggers where coalesce(rdb$system_flag,0)=0",
            [&](TSQL* sql) {
                // The trigger's source goes in with the last arg call, so a percent sign followed
                // by a digit in it is not taken for a placeholder. An entry begins like "on
                // CONTACTS, before insert, position 0, active: ".
                e.insert("trigger " + text(sql, 0),
                         QString("on %1, %2, position %3, %4: %5")
                             .arg(text(sql, 1), triggerKind(sql->AsInteger(2)))
                             .arg(sql->AsInteger(3))
                             .arg(!sql->IsNull(4) && sql->AsInteger(4) == 1 ? "inactive" : "active", text(sql, 5)));
            });

    // Filled before the query on indexes below, which looks up the columns by index name. The
    // order by field position matters: an index on (A, B) is not the same as one on (B, A).
    QMap<QString, QStringList> segments;
    eachRow(db,
            "select s.rdb$index_name, s.rdb$field_name from rdb$index_segments s join rdb$indices i on "
            "i.rdb$index_name=s.rdb$index_name where coalesce(i.rdb$system_flag,0)=0 order by s.rdb$index_name, "
            "s.rdb$field_position",
            [&](TSQL* sql) { segments[text(sql, 0)] << text(sql, 1); });
    eachRow(db,
            "select rdb$index_name, rdb$relation_name, rdb$unique_flag, rdb$index_inactive, rdb$index_type from "
            "rdb$indices where coalesce(rdb$system_flag,0)=0",
            [&](TSQL* sql) {
                const QString name = text(sql, 0);
                // A unique index on two columns reads "on CONTACTS (NAME, ID), unique"; a flag
                // that is NULL or not 1 adds nothing.
                e.insert("index " + name, QString("on %1 (%2)%3%4%5")
                                              .arg(text(sql, 1), segments.value(name).join(", "))
                                              .arg(!sql->IsNull(2) && sql->AsInteger(2) == 1 ? ", unique" : "")
                                              .arg(!sql->IsNull(4) && sql->AsInteger(4) == 1 ? ", descending" : "")
                                              .arg(!sql->IsNull(3) && sql->AsInteger(3) == 1 ? ", inactive" : ""));
            });
    // The type filter leaves out NOT NULL constraints. Whether a column is nullable is already
    // part of its own entry.
    eachRow(db,
            "select c.rdb$constraint_name, c.rdb$constraint_type, c.rdb$relation_name, c.rdb$index_name from "
            "rdb$relation_constraints c join rdb$relations r on r.rdb$relation_name=c.rdb$relation_name where "
            "coalesce(r.rdb$system_flag,0)=0 and c.rdb$constraint_type in ('PRIMARY KEY','UNIQUE','FOREIGN KEY')",
            [&](TSQL* sql) {
                e.insert("constraint " + text(sql, 0),
                         QString("%1 on %2 by index %3").arg(text(sql, 1).toLower(), text(sql, 2), text(sql, 3)));
            });

    eachRow(db, "select rdb$exception_name, rdb$message from rdb$exceptions where coalesce(rdb$system_flag,0)=0",
            [&](TSQL* sql) { e.insert("exception " + text(sql, 0), text(sql, 1)); });
    // The description stays empty because only the existence of a sequence is compared.
    eachRow(db, "select rdb$generator_name from rdb$generators where coalesce(rdb$system_flag,0)=0",
            [&](TSQL* sql) { e.insert("sequence " + text(sql, 0), QString()); });

    // Rights of views, triggers and procedures (user types 1, 2, 5) and of PUBLIC. Object types:
    // 0 table or view, 5 procedure.
    eachRow(db,
            "select rdb$user, rdb$user_type, rdb$privilege, rdb$relation_name, rdb$field_name, rdb$object_type, "
            "rdb$grant_option from rdb$user_privileges where rdb$user_type in (1,2,5) or (rdb$user_type=8 and "
            "rdb$user='PUBLIC')",
            [&](TSQL* sql) {
                static const QMap<int, QString> grantees = {{1, "view"}, {2, "trigger"}, {5, "procedure"}, {8, "user"}};
                const QString field = text(sql, 4);
                // Privilege, object, column and grantee are all in the key, as in "right S on
                // CONTACTS to user PUBLIC". A right that was not granted therefore shows up as a
                // missing entry, and only the object type and the grant option can differ within
                // one.
                e.insert(QString("right %1 on %2%3 to %4 %5")
                             .arg(text(sql, 2), text(sql, 3), field.isEmpty() ? QString() : "." + field,
                                  grantees.value(sql->AsInteger(1)), text(sql, 0)),
                         QString("object type %1%2")
                             .arg(sql->AsInteger(5))
                             .arg(!sql->IsNull(6) && sql->AsInteger(6) == 1 ? ", with grant option" : ""));
            });
    return m;
}

// Walks both sorted maps in step, like a merge. With the keys A, B expected and A, C present, A
// matches, then B is less than C and is reported as missing.
QString SchemaMetadata::FirstDifference(const SchemaMetadata& expected, const SchemaMetadata& actual) {
    // Shortens for the message only; the comparison uses the full values. A text of 200 characters
    // is cut to 157 plus three dots, so two long values that differ near their end can look alike
    // in the message.
    const auto shortened = [](const QString& value) {
        const QString flat = value.simplified();
        return flat.size() > 160 ? flat.left(157) + "..." : flat;
    };
    auto e = expected.entries_.constBegin();
    auto a = actual.entries_.constBegin();
    while (e != expected.entries_.constEnd() || a != actual.entries_.constEnd()) {
        // The tests for the end come first because key() must not be called on an end iterator.
        if (a == actual.entries_.constEnd() || (e != expected.entries_.constEnd() && e.key() < a.key()))
            return QString("the %1 is missing (%2)").arg(e.key(), shortened(e.value()));
        // Here `a` is not at its end: otherwise `e` would have had an entry left and the branch
        // above would have returned.
        if (e == expected.entries_.constEnd() || a.key() < e.key())
            return QString("there is a %1 that a new database does not have (%2)").arg(a.key(), shortened(a.value()));
        // Neither key is less than the other, so both iterators stand on the same object and only
        // the descriptions remain to compare.
        if (e.value() != a.value())
            return QString("the %1 is \"%2\" where a new database has \"%3\"")
                .arg(e.key(), shortened(a.value()), shortened(e.value()));
        ++e;
        ++a;
    }
    return QString();
}

}  // namespace kivo::upgrade
