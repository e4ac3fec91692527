#pragma once
// TTemplate: one named text of the connected user (a row of "Templates", read and written through
// TemplateView; the insert trigger fills IDUSER): to-do and task templates, saved searches and
// filters, a CSV import layout. This program only carries them between databases.
//
// The text travels byte for byte: Text is kept as stored and Lines is a view of it; setting lines
// writes every line followed by CR LF. Small integer columns keep the value they hold.
//
// Change tracking: each setter changes nothing for an equal value; otherwise LastChanged := now and
// Modified (ChangeTracked). SetLastChanged assigns plainly. Making a template the default takes the
// default from the other templates of its type in the list (through their setter).
//
// Ownership: belongs to a TTemplateList, or to nobody. Errors: EDatabaseError from the SQL, the
// template named in its message. Thread: the list's TDB thread.

#include "db/RowDeclaration.h"
#include "items/ChangeTracked.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kivo {

class TSQL;
class TTemplateList;

enum TTemplateType : int16_t {
    ttToDo = 0,
    ttTask = 1,
    ttSearch = 2,
    ttToDosFilter = 3,
    ttContactsFilter = 4,
    ttMailFilter = 5,
    ttContactsCSVImport = 6,
};

class TTemplate : public ChangeTracked<TTemplate> {
public:
    // A new template: a random ID of at least 100, LastChanged now, Modified.
    explicit TTemplate(TTemplateList* list = nullptr);
    TTemplate(const TTemplate&) = delete;
    TTemplate& operator=(const TTemplate&) = delete;

    TTemplateList* List() const { return FList; }
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    int32_t idTemplate() const { return FidTemplate; }
    void SetidTemplate(int32_t value) { FidTemplate = value; }  // plain
    double LastChanged() const { return FLastChanged; }
    void SetLastChanged(double value) { FLastChanged = value; }  // plain: a copy keeps its source's time

    TTemplateType TemplateType() const { return TTemplateType(FTemplateType); }
    int16_t StoredTemplateType() const { return FTemplateType; }
    void SetTemplateType(TTemplateType value) { ChangeContent(FTemplateType, int16_t(value)); }
    const QString& Name() const { return FName; }
    void SetName(const QString& value) { ChangeContent(FName, value); }
    // The text as stored (UTF-8), and as lines.
    const QByteArray& StoredText() const { return FText; }
    void SetStoredText(const QByteArray& value) { ChangeContent(FText, value); }
    QString Text() const { return QString::fromUtf8(FText); }
    QStringList Lines() const;
    void SetLines(const QStringList& value);
    int32_t Index() const { return FIndex; }
    void SetIndex(int32_t value) { ChangeContent(FIndex, value); }
    bool Default() const { return FDefault == 1; }
    int16_t StoredDefault() const { return FDefault; }
    void SetDefault(bool value);

    // Every stored value of `source` as stored, through the setters (the default flag without
    // touching the siblings); with FullCopy also the ID, LastChanged and Modified.
    void Assign(const TTemplate& source, bool FullCopy);

    // Writes a modified template: the update, and the insert when no row was touched; an ID that
    // another user holds is drawn again. Write transaction 1, started and committed here unless
    // InTransaction.
    void Store(bool InTransaction);
    void LoadFromQuery(const TSQL& query);

    // "template <ID> "<name>"".
    QString DescribeForError() const;

    // The declaration of the rows of TemplateView (the ID is the key).
    static const RowDeclaration<TTemplate>& DeclaredRow();

private:
    friend class ChangeTracked<TTemplate>;
    void MarkChanged();

    TTemplateList* FList;
    int32_t FidTemplate = 0;
    double FLastChanged = 0;
    bool FModified = true;
    int16_t FTemplateType = ttToDo;
    QString FName;
    QByteArray FText;
    int32_t FIndex = 0;
    int16_t FDefault = 0;
    RowNulls FRowNulls;
};

}  // namespace kivo
