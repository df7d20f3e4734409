#pragma once
// The member settings lists (occupations, identity-document types,
// interests): one description of each list and the writes of its editor,
// without a window. Member rows hold a copy of an entry's text, so renaming
// or deleting an entry never touches them.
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
};

const SettingsList &settingsList(SettingsListKind kind);

// Gone: the entry was deleted (at another till) after the list was read;
// nothing was written.
enum class ListSave { Saved, Duplicate, Gone, Failed };

// Adds an entry (name and initials trimmed here). The name's uniqueness is
// checked inside the transaction and held by the table's unique key.
ListSave addListEntry(const QSqlDatabase &db, const SettingsList &list, const QString &name, const QString &pyjm,
                      QString *error = nullptr, qint64 *newId = nullptr);
// Renames entry `id` and sets its initials; a name held by another entry is
// a duplicate; Gone when the entry is no longer there.
ListSave modifyListEntry(const QSqlDatabase &db, const SettingsList &list, qint64 id, const QString &name,
                         const QString &pyjm, QString *error = nullptr);
// Deletes entry `id`: Saved, or Gone when it was no longer there.
ListSave deleteListEntry(const QSqlDatabase &db, const SettingsList &list, qint64 id, QString *error = nullptr);

// The initials proposed for a name: upper-cased pinyin initials of the
// text, empty for a blank text.
QString proposedInitials(const QString &name);

} // namespace kv::members
