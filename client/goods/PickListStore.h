#pragma once
// The two pick lists of the goods forms without a window, units of measure
// (jldw.dwmc) and size names (规格, ggdw.ggmc): one implementation for
// both, told apart by a description of each list's table, texts and window
// names. Names are unique in their table (a unique key backs the check),
// stored trimmed and hold no single quote. Goods keep their own copies of
// the text, so renaming or deleting an entry changes no goods item.
#include "client/goods/GoodsCommon.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::goods {

struct PickListKind {
    const char *table, *column;
    const char *listCaption, *columnTitle;
    int columnWidth;
    const char *hint;
    const char *editBox, *editLabel, *addCaption, *editCaption;
    const char *emptyText, *quoteText;
    const char *duplicateAddText, *duplicateAddCaption;
    MsgIcon duplicateAddIcon;
    const char *duplicateEditText, *duplicateEditCaption;
    MsgIcon duplicateEditIcon;
    const char *nothingToModify, *nothingToDelete, *deleteQuestion; // question: %1 = the name
    const char *searchBox, *searchLabel, *searchButton;
    const char *exportFile, *exportEmpty;
    bool *addMode; // the opener flag (share::UnitAddMode, share::SpecAddMode)
};

const PickListKind &unitsKind();
const PickListKind &specsKind();

// What the operator is told was not written when a write below fails
// ("计量单位名称没有保存。").
QString pickNameNotSavedText(const PickListKind &k);
QString pickNameNotDeletedText(const PickListKind &k);

// Checks a name (trimmed: empty, single quote) and adds it; a name already
// in the table is refused with the list's duplicate message.
Outcome addPickName(const QSqlDatabase &db, const PickListKind &k, const QString &name);
// Renames the entry `id` (its name now `oldName`); the duplicate check
// runs only when the name changes. An entry deleted at another till after
// the list was read is refused with the list's nothing-to-modify
// (nothing-to-delete) message.
Outcome renamePickName(const QSqlDatabase &db, const PickListKind &k, int id, const QString &oldName,
                       const QString &newName);
Outcome deletePickName(const QSqlDatabase &db, const PickListKind &k, int id);
// The outcome is that refusal: the entry is gone.
bool isGoneRefusal(const PickListKind &k, const Outcome &o);
// Every entry in id order, or those whose name contains `text`.
QString pickListSql(const PickListKind &k, bool search);
// Every name of the list in id order (the drop-downs of the goods forms);
// nullopt with *error on a failed read.
std::optional<QStringList> pickNames(const QSqlDatabase &db, const PickListKind &k, QSqlError *error = nullptr);

} // namespace kv::goods
