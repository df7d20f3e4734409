#pragma once
// "数据库连接设置": where the database runs and the port the server listens
// on; shown at start when the settings file is missing. Saving is allowed
// after a successful connection test and ends the program.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kvs {

class TDM;

class TfrmSerData_Set : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSerData_Set(TDM *dm, QWidget *parent = nullptr);

    void BtnConnectClick();
    void BtnSaveInIClick();
    void BtnExitClick();
    void CheckBox1Click();

    bool saved() const { return m_saved; }
    bool tested() const { return m_tested; }
    bool testedLocal() const { return m_testedLocal; }
    QString testedHost() const { return m_testedHost; }
    QString testedDescription() const { return m_description; }

    QLineEdit *EdtServerName = nullptr;
    QLineEdit *EdtPort = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *BtnConnect = nullptr;
    QPushButton *BtnSaveInI = nullptr;
    QPushButton *BtnExit = nullptr;

protected:
    void keyPressEvent(class QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    TDM *m_dm;
    bool m_saved = false;
    bool m_tested = false;
    bool m_testedLocal = false;
    QString m_testedHost;
    QString m_description;
};

} // namespace kvs
