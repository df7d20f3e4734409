#pragma once
// What the login, the operator change and the lock screen share: their
// layout (banner, operator field, password box, the hint about the
// administrator's initial password, confirm and cancel buttons), the
// operator list and the password check of their confirm buttons.
#include <QString>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kv::client {

struct OperatorFormParts {
    QLabel *banner = nullptr;       // "Image2"
    QLineEdit *password = nullptr;  // shows "*"
    QLabel *hint = nullptr;         // never shows the password itself
    QPushButton *sure = nullptr;    // "确定(&O)"
    QPushButton *cancel = nullptr;  // `cancelText`
};

// Lays out `dialog`: the banner (a link to the web address when
// `bannerLink`), the row `operatorLabel` + `operatorField`, the row
// `passwordLabel` + password box, the hint, then the buttons. The buttons
// take no Enter (Enter is the windows' own key).
OperatorFormParts buildOperatorForm(QDialog *dialog, bool bannerLink, const QString &operatorLabel,
                                    QWidget *operatorField, const QString &passwordLabel,
                                    const QString &cancelText);

// Fills `list` with the operators ("select czy from operator order by id",
// the data module's scratch query) and selects the first; false when the
// database cannot be read.
bool fillOperatorList(QComboBox *list);

// The confirm step: true when `name` is an operator and the text of
// `password`, trimmed, is exactly its password. Otherwise `wrongText`
// (caption "密码错误", warning icon), the focus back in the password box,
// and false. A missing operator never matches, not even an empty entry.
bool confirmOperatorPassword(QWidget *window, const QString &name, QLineEdit *password,
                             const QString &wrongText);

// Operator `name` still has the installation's initial administrator
// password (the hint is shown then).
bool hasInitialPassword(const QString &name);

} // namespace kv::client
