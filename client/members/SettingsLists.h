#pragma once
// The member settings lists (occupations, identity-document types,
// interests): one description of each list and the writes of its editor,
// without a window. Member rows hold a copy of an entry's text, so renaming
// or deleting an entry never touches them.
#include "common/WriteUnit.h"

#include <QSqlDatabase>
#include <QString>

namespace kv::members {

enum class SettingsListKind { Occupation, IdType, Interest };

struct SettingsList {
    SettingsListKind kind;
    const char *table;        // hyzy, hyzjlx, hyxqah
    const char *column;       // hyzy, zjmc, xqah
    const char *right;        // base_hyzyset ...
    const char *listClass;    // Tfrmhyzy_set ...
    const char *listCaption;  // 会员职业设置 ...
    const char *editorClass;  // Tfrmhyzy_set_add ...
    const char *addCaption, *modifyCaption;
    const char *gridTitle, *gridHint;
    const char *nameLabel, *nameEdit; // "会员职业：", Edtzymc
    const char *nameMissing, *nameQuote, *duplicateAdd, *duplicateRename;
    const char *nothingToModify, *nothingToDelete;
    const char *deleteQuestion; // with "%1" for the name
    const char *exportFile, *exportNoun;
    const char *noun; // 会员职业 ...: what a write that failed did not save
};

const SettingsList &settingsList(SettingsListKind kind);

// The list of its entries, oldest first (for its grid).
QString settingsListSql(const SettingsList &list);

// Adds an entry (name and initials trimmed here). The name's uniqueness is
// checked inside the write unit and held by the table's unique key. Done
// with the new entry's id; a name held already is refused (caption "重复",
// focus on the name).
kv::db::Result<qint64> addListEntry(const QSqlDatabase &db, const SettingsList &list, const QString &name,
                                    const QString &pyjm);
// Renames entry `id` and sets its initials; a name held by another entry is
// refused as a duplicate, an entry deleted meanwhile (at another till, after
// the list was read) as nothing to modify.
kv::db::Outcome modifyListEntry(const QSqlDatabase &db, const SettingsList &list, qint64 id, const QString &name,
                                const QString &pyjm);
// Deletes entry `id`; an entry deleted meanwhile is refused as nothing to
// delete.
kv::db::Outcome deleteListEntry(const QSqlDatabase &db, const SettingsList &list, qint64 id);
// The modify was refused because the entry is gone.
bool entryGone(const SettingsList &list, const kv::db::Outcome &modified);

// The initials proposed for a name: upper-cased pinyin initials of the
// text, empty for a blank text.
QString proposedInitials(const QString &name);

} // namespace kv::members
