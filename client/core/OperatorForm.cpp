/*
 * Builds the common body of the dialogs that ask for an operator's password, and does the database
 * work behind it: listing the operators and checking what was typed. buildOperatorForm creates and
 * arranges the widgets and hands back pointers to them, leaving the button clicks to the caller.
 * The other functions reach the database through the global DM and answer false when it is null.
 */
#include "client/core/OperatorForm.h"

#include "client/core/FormHelpers.h"
#include "client/core/OperatorPassword.h"
#include "client/core/kvdata.h"
#include "common/MessageBox.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace kv::client {

OperatorFormParts buildOperatorForm(QDialog *dialog, bool bannerLink, const QString &operatorLabel,
                                    QWidget *operatorField, const QString &passwordLabel,
                                    const QString &cancelText)
{
    OperatorFormParts p;
    p.banner = makeBanner(dialog, bannerLink);
    p.password = new QLineEdit(dialog);
    p.password->setEchoMode(QLineEdit::Password);
    p.hint = new QLabel(QStringLiteral("提示：系统管理员的初始密码请及时修改！"), dialog);
    p.hint->setStyleSheet(QStringLiteral("color: #c00000;"));
    p.cancel = new QPushButton(cancelText, dialog);
    p.sure = new QPushButton(QStringLiteral("确定(&O)"), dialog);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(operatorLabel, dialog), 0, 0);
    grid->addWidget(operatorField, 0, 1);
    grid->addWidget(new QLabel(passwordLabel, dialog), 1, 0);
    grid->addWidget(p.password, 1, 1);
    grid->setColumnMinimumWidth(1, 220);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(p.sure);
    buttons->addWidget(p.cancel);
    auto *main = new QVBoxLayout(dialog);
    // No side margins here, so the banner reaches the window's edges; the nested layout indents
    // the rest by 30 pixels.
    main->setContentsMargins(0, 0, 0, 10);
    main->addWidget(p.banner);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(30, 10, 30, 0);
    body->addLayout(grid);
    body->addWidget(p.hint);
    body->addLayout(buttons);
    main->addLayout(body);
    // Ties the window to its layout's size hint: it cannot be resized by hand, and it adapts when
    // the hint label is hidden or shown.
    main->setSizeConstraint(QLayout::SetFixedSize);
    noDefaultButtons(dialog);
    setTabChain({operatorField, p.password, p.sure, p.cancel});
    return p;
}

bool fillOperatorList(QComboBox *list)
{
    if (!DM || !DM->isDatabaseOpen())
        return false;
    QStringList names;
    if (!readOperatorNames(DM->scratchQuery(), &names))
        return false;
    list->addItems(names);
    // An empty operator table still counts as a successful read, with nothing selected.
    if (list->count() > 0)
        list->setCurrentIndex(0);
    return true;
}

bool confirmOperatorPassword(QWidget *window, const QString &name, QLineEdit *password,
                             const QString &wrongText)
{
    // An empty name or a null DM is refused before any query. A failed read ends in wrongText as
    // well, since it yields no password to compare.
    if (DM && !name.isEmpty() && operatorPasswordMatches(DM->FDCon1, name, password->text()))
        return true;
    kv::warn(window, wrongText, QStringLiteral("密码错误"));
    password->setFocus();
    return false;
}

bool hasInitialPassword(const QString &name)
{
    if (!DM || name.isEmpty())
        return false;
    const std::optional<QString> stored = operatorPassword(DM->FDCon1, name);
    // No value, from a missing operator or a failed read, gives false.
    return stored && isInitialAdminPassword(*stored);
}

} // namespace kv::client
