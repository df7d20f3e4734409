#pragma once
// The password check before a member record with a password is edited
// (Tfrmhyedit_pass, "会员密码验证"). A correct member password, or the
// administrator's own password while "系统管理员" is logged in, opens the
// member editor.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class Tfrmhyedit_pass : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhyedit_pass(QWidget *parent = nullptr);

    QLabel *Lblhykh = nullptr;
    QLabel *Lblhyname = nullptr;
    QLineEdit *Edtpass = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnExit = nullptr;

    // Tests: called instead of showing the editor modally.
    static void setEditorOpener(void (*opener)(const QString &hykh));

public slots:
    void BtnOkClick();
    void BtnExitClick() { reject(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

namespace kv::members {
// Opens the editor for the member `hykh` in edit mode (MemberEditFromMain
// as set by the opener): directly when the member has no password, else
// through the password check.
void openMemberEditor(QWidget *parent, const QString &hykh, const QString &name);
} // namespace kv::members
