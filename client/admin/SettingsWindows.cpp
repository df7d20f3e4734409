/*
 * Builds two dialogs that edit one settings record: one with three tabs, one with the company
 * data. The constructors create the widgets and pair the text boxes with baseset columns but load
 * no values; the first show event calls FormShow, which reads the record into the widgets. Each
 * save slot checks its input, stores its own fields and reports success; after a refusal or a
 * failed save the window stays open with the edits in place. The reader page adds one more step,
 * because its save button is enabled only by a successful connection test.
 */
#include "client/admin/SettingsWindows.h"

#include "client/admin/AdminCommon.h"
#include "client/admin/SettingsStore.h"
#include "client/core/CardReader.h"
#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "common/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace kv::admin;

namespace {

// One source for the whole process, shared by all instances of the window. While it is empty, the
// list comes from Qt.
std::function<Tfrmsystemset::Printers()> g_printerSource;

Tfrmsystemset::Printers installedPrinters()
{
    if (g_printerSource)
        return g_printerSource();
    // The default name may be empty or absent from the list, so FormShow handles both cases.
    return {QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName()};
}

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    // The object name equals the member name, so findChild() can reach the box by that name. It is
    // read as Latin-1 and must stay ASCII.
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QCheckBox *checkBox(QWidget *parent, const char *text, const char *name)
{
    // The caption is decoded as UTF-8 because callers pass Chinese literals as plain char strings.
    auto *c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QPushButton *button(QWidget *parent, const char *text, const char *name)
{
    return kv::admin::namedButton(parent, QString::fromUtf8(text), name);
}

} // namespace

// --- Tfrmsystemset -----------------------------------------------------------

void Tfrmsystemset::setPrinterSource(std::function<Printers()> source)
{
    // FormShow asks the source when it fills the list, so a source set after that has no effect on
    // a window already filled.
    g_printerSource = std::move(source);
}

// Runs the three page builders in tab order; FormShow relies on index 0 being the receipt page.
// The buttons have to exist before noDefaultButtons() gets the dialog, so that call stays last.
Tfrmsystemset::Tfrmsystemset(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmsystemset"));
    setWindowTitle(QStringLiteral("系统参数设置"));
    resize(470, 400);
    auto *root = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildReceiptPage(), QStringLiteral("小票打印参数设置"));
    PageControl1->addTab(buildOtherPage(), QStringLiteral("其它参数设置"));
    PageControl1->addTab(buildReaderPage(), QStringLiteral("IC卡设置"));
    root->addWidget(PageControl1);
    kv::client::noDefaultButtons(this);
}

// Covers a window deleted without passing through done(). After a normal close, m_closed makes
// this call do nothing.
Tfrmsystemset::~Tfrmsystemset()
{
    FormClose();
}

// Creates the receipt tab, connects its buttons and pairs each text with its column. FormShow
// fills these widgets and BtnXiaoPiao_SaveClick reads them back.
QWidget *Tfrmsystemset::buildReceiptPage()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    auto *g1 = new QGroupBox(QStringLiteral("小票打印机设置"), page);
    auto *l1 = new QVBoxLayout(g1);
    l1->addWidget(new QLabel(QStringLiteral("请选择POS打印时的设置默认打印机："), g1));
    CmbPrinters = new QComboBox(g1);
    CmbPrinters->setObjectName(QStringLiteral("CmbPrinters"));
    // Editable, so that a saved printer which is not installed on this machine can still be shown
    // and saved again.
    CmbPrinters->setEditable(true);
    l1->addWidget(CmbPrinters);
    Chk_Select_Pos_Printer = checkBox(g1, "是否选中打印小票", "Chk_Select_Pos_Printer");
    l1->addWidget(Chk_Select_Pos_Printer);
    v->addWidget(g1);

    auto *g2 = new QGroupBox(QStringLiteral("小票内容设置"), page);
    auto *f = new QFormLayout(g2);
    Edttitle_1 = lineEdit(g2, "Edttitle_1");
    Edttitle_2 = lineEdit(g2, "Edttitle_2");
    Edtend_1 = lineEdit(g2, "Edtend_1");
    Edtend_2 = lineEdit(g2, "Edtend_2");
    f->addRow(QStringLiteral("首行文字一："), Edttitle_1);
    f->addRow(QStringLiteral("首行文字二："), Edttitle_2);
    f->addRow(QStringLiteral("结束行一："), Edtend_1);
    f->addRow(QStringLiteral("结束行二："), Edtend_2);
    v->addWidget(g2);
    v->addStretch();
    BtnXiaoPiao_Save = button(page, "保存", "BtnXiaoPiao_Save");
    BtnXiaoPiao_Exit = button(page, "退出", "BtnXiaoPiao_Exit");
    v->addLayout(buttonRow({BtnXiaoPiao_Save, BtnXiaoPiao_Exit}));
    connect(BtnXiaoPiao_Save, &QPushButton::clicked, this, &Tfrmsystemset::BtnXiaoPiao_SaveClick);
    // Leaving goes through reject() and so through done(), which also releases the card reader.
    connect(BtnXiaoPiao_Exit, &QPushButton::clicked, this, &QDialog::reject);

    // The column names must match the fields that the save slot fills: print_name, printtitle,
    // printtitle2, printend1 and printend2.
    const QSqlDatabase db = database();
    kv::client::limitToColumn(CmbPrinters, db, QStringLiteral("baseset"), QStringLiteral("print_name"));
    kv::client::setBoxCaption(CmbPrinters, QStringLiteral("默认打印机"));
    kv::client::limitToColumn(Edttitle_1, db, QStringLiteral("baseset"), QStringLiteral("printtitle"));
    kv::client::limitToColumn(Edttitle_2, db, QStringLiteral("baseset"), QStringLiteral("printtitle2"));
    kv::client::limitToColumn(Edtend_1, db, QStringLiteral("baseset"), QStringLiteral("printend1"));
    kv::client::limitToColumn(Edtend_2, db, QStringLiteral("baseset"), QStringLiteral("printend2"));
    return page;
}

// Creates the tab for number lengths, sales options and the daily reminder. The two length boxes
// get an event filter besides their input limit, because their text is also tidied when the focus
// leaves them.
QWidget *Tfrmsystemset::buildOtherPage()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    auto *g = new QGridLayout;
    Edtsoftname = lineEdit(page, "Edtsoftname");
    kv::client::limitToColumn(Edtsoftname, database(), QStringLiteral("baseset"), QStringLiteral("softname"));
    g->addWidget(new QLabel(QStringLiteral("软件名称设置："), page), 0, 0);
    g->addWidget(Edtsoftname, 0, 1, 1, 2);
    spid_len_Edt = lineEdit(page, "spid_len_Edt");
    digitsOnly(spid_len_Edt, 2);
    spid_len_Edt->setFixedWidth(60);
    Chk_Auto_spid = checkBox(page, "自动生成商品编号", "Chk_Auto_spid");
    g->addWidget(new QLabel(QStringLiteral("自动生成的商品编号位数："), page), 1, 0);
    g->addWidget(spid_len_Edt, 1, 1);
    g->addWidget(Chk_Auto_spid, 1, 2);
    hyid_len_Edt = lineEdit(page, "hyid_len_Edt");
    digitsOnly(hyid_len_Edt, 2);
    hyid_len_Edt->setFixedWidth(60);
    Chk_Auto_hykh = checkBox(page, "自动生成会员卡号", "Chk_Auto_hykh");
    g->addWidget(new QLabel(QStringLiteral("自动生成的会员卡号位数："), page), 2, 0);
    g->addWidget(hyid_len_Edt, 2, 1);
    g->addWidget(Chk_Auto_hykh, 2, 2);
    Chkxfjz_select = checkBox(page, "会员消费结账时选择支付方式", "Chkxfjz_select");
    g->addWidget(Chkxfjz_select, 3, 0, 1, 3);
    ChkIsZdsj = checkBox(page, "商品消费时，不能低于其最低售价", "ChkIsZdsj");
    g->addWidget(ChkIsZdsj, 4, 0, 1, 3);
    Cmbmrtx_show_index = new QComboBox(page);
    Cmbmrtx_show_index->setObjectName(QStringLiteral("Cmbmrtx_show_index"));
    // The position in this list is the stored value: the birthday entry, for example, is saved as
    // 3. Reordering the entries would change the meaning of saved settings, and a fifth entry
    // would also need the upper bound in FormShow raised.
    Cmbmrtx_show_index->addItems({QStringLiteral("每日事件提醒"), QStringLiteral("会员到期提醒"),
                                  QStringLiteral("会员卡内余额(次数)不足提醒"), QStringLiteral("会员生日提醒")});
    g->addWidget(new QLabel(QStringLiteral("每日提醒默认显示的主界面："), page), 5, 0);
    g->addWidget(Cmbmrtx_show_index, 5, 1, 1, 2);
    Chkmrtx_alert = checkBox(page, "软件启动时显示每日提醒", "Chkmrtx_alert");
    g->addWidget(Chkmrtx_alert, 6, 0, 1, 3);
    g->setColumnStretch(2, 1);
    v->addLayout(g);
    v->addStretch();
    BitBtn3 = button(page, "保存", "BitBtn3");
    BitBtn4 = button(page, "退出", "BitBtn4");
    v->addLayout(buttonRow({BitBtn3, BitBtn4}));
    connect(BitBtn3, &QPushButton::clicked, this, &Tfrmsystemset::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    // eventFilter() compares against these two boxes only, so a further length box needs both an
    // installation here and a branch there.
    spid_len_Edt->installEventFilter(this);
    hyid_len_Edt->installEventFilter(this);
    return page;
}

// Creates the card reader tab. Its save button starts out usable here and is locked by FormShow
// until a test succeeds.
QWidget *Tfrmsystemset::buildReaderPage()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    Chk_IC_Read = checkBox(page, "使用明华等M1芯片非接触式读卡器", "Chk_IC_Read");
    auto *note = new QLabel(QStringLiteral("(读出卡号作会员卡号使用)"), page);
    note->setStyleSheet(QStringLiteral("color: red"));
    auto *r1 = new QHBoxLayout;
    r1->addWidget(Chk_IC_Read);
    r1->addWidget(note);
    r1->addStretch();
    v->addLayout(r1);
    auto *g = new QGridLayout;
    Cmbckh = new QComboBox(page);
    Cmbckh->setObjectName(QStringLiteral("Cmbckh"));
    // The item index is the port number minus one, so COM1 is 0 and COM8 is 7. This index, not the
    // text, goes to the reader functions and into the settings.
    for (int i = 1; i <= 8; ++i)
        Cmbckh->addItem(QStringLiteral("COM%1").arg(i));
    Cmbbtl = new QComboBox(page);
    Cmbbtl->setObjectName(QStringLiteral("Cmbbtl"));
    Cmbbtl->setEditable(true);
    Cmbbtl->addItems({QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                      QStringLiteral("14000"), QStringLiteral("19200"), QStringLiteral("28800"),
                      QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")});
    // Lets through up to seven digits, and also an empty box. That is enough for 4000000 but
    // admits 9999999 too, so the real range check is left to checkReaderSettings().
    Cmbbtl->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), Cmbbtl));
    g->addWidget(new QLabel(QStringLiteral("串口号："), page), 0, 0);
    g->addWidget(Cmbckh, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("波特率："), page), 1, 0);
    g->addWidget(Cmbbtl, 1, 1);
    BtnTest = button(page, "测试连接", "BtnTest");
    g->addWidget(BtnTest, 1, 2);
    g->setColumnStretch(3, 1);
    v->addLayout(g);
    auto *hint = new QLabel(QStringLiteral("(在读IC卡的地方按F2键读IC卡)"), page);
    hint->setStyleSheet(QStringLiteral("color: blue"));
    v->addWidget(hint);
    v->addStretch();
    Btn_IC_Save = button(page, "保存", "Btn_IC_Save");
    Btn_IC_Exit = button(page, "退出", "Btn_IC_Exit");
    v->addLayout(buttonRow({Btn_IC_Save, Btn_IC_Exit}));
    // clicked() is emitted for user actions but not for setChecked(), which is why FormShow has to
    // set the state of BtnTest itself.
    connect(Chk_IC_Read, &QCheckBox::clicked, this, &Tfrmsystemset::Chk_IC_ReadClick);
    connect(BtnTest, &QPushButton::clicked, this, &Tfrmsystemset::BtnTestClick);
    connect(Btn_IC_Save, &QPushButton::clicked, this, &Tfrmsystemset::Btn_IC_SaveClick);
    connect(Btn_IC_Exit, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

// Loads the values on the first show only. Spontaneous events come from the window system, for
// example when a minimized window is restored, and must not overwrite what the user has typed.
void Tfrmsystemset::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown && !event->spontaneous())
        FormShow();
}

// Fills all three tabs from one read of the settings. As a public slot it can be called again,
// which replaces unsaved edits with the stored values.
void Tfrmsystemset::FormShow()
{
    m_shown = true;
    PageControl1->setCurrentIndex(0);
    BaseSettings s;
    QSqlError error;
    // A failed read is reported but does not stop the filling; the widgets then show whatever s
    // holds, starting from the BaseSettings defaults.
    if (!readBaseSettings(database(), &s, &error))
        kv::client::showDatabaseError(this, error);
    const Printers printers = installedPrinters();
    // Cleared first, so that a second call does not list the printers twice.
    CmbPrinters->clear();
    CmbPrinters->addItems(printers.names);
    // With nothing saved, the system's default printer is proposed. For the names A and B with
    // default B, findText() gives 1 and that entry is selected; a default missing from the list
    // gives -1 and is entered as plain text.
    if (s.print_name.isEmpty()) {
        const int i = CmbPrinters->findText(printers.defaultName);
        if (i >= 0)
            CmbPrinters->setCurrentIndex(i);
        else
            CmbPrinters->setEditText(printers.defaultName);
    } else {
        // Set as text rather than looked up, so saving the page unchanged keeps the stored name
        // even when that printer is absent.
        CmbPrinters->setEditText(s.print_name);
    }
    Chk_Select_Pos_Printer->setChecked(s.isprintxiaopiao);
    Edttitle_1->setText(s.printtitle);
    Edttitle_2->setText(s.printtitle2);
    Edtend_1->setText(s.printend1);
    Edtend_2->setText(s.printend2);
    Edtsoftname->setText(s.softname);
    spid_len_Edt->setText(QString::number(s.spid_length));
    hyid_len_Edt->setText(QString::number(s.hyid_length));
    Chk_Auto_spid->setChecked(s.is_auto_spid);
    Chk_Auto_hykh->setChecked(s.is_auto_hykh);
    Chkxfjz_select->setChecked(s.hyxf_money_select);
    ChkIsZdsj->setChecked(s.DownZdsj);
    Chkmrtx_alert->setChecked(s.mrsjtx_alert);
    // Clamped to the four entries of the list: a stored 7 selects 3 and a stored -1 selects 0, so
    // the box never ends up without a selection.
    Cmbmrtx_show_index->setCurrentIndex(qBound(0, s.mrtx_show_index, 3));
    Chk_IC_Read->setChecked(s.Is_IC_Read);
    // The same clamp for the eight ports: a stored 2 shows COM3 and a stored 9 shows COM8.
    Cmbckh->setCurrentIndex(qBound(0, s.IC_Ckh, 7));
    // Entered as text because the stored rate need not be in the list. The slots therefore read
    // currentText() and not the index.
    Cmbbtl->setEditText(QString::number(s.IC_Btl));
    // Saving stays locked until BtnTestClick has reached the reader with the chosen values.
    Btn_IC_Save->setEnabled(false);
    BtnTest->setEnabled(Chk_IC_Read->isChecked());
}

// Saves the receipt tab alone; edits on the other tabs stay unsaved and untouched.
void Tfrmsystemset::BtnXiaoPiao_SaveClick()
{
    // The button's parent is the page, so only this tab is handed over for checking and a text on
    // another tab cannot block the save.
    if (!kv::client::savedTextsStorable(BtnXiaoPiao_Save->parentWidget()))
        return;
    // Fields that are not set below keep their defaults, so this object may be passed only to a
    // function that writes just the receipt columns.
    BaseSettings s;
    s.isprintxiaopiao = Chk_Select_Pos_Printer->isChecked();
    s.printtitle = Edttitle_1->text();
    s.printtitle2 = Edttitle_2->text();
    s.printend1 = Edtend_1->text();
    s.printend2 = Edtend_2->text();
    // currentText() covers both a picked entry and a typed name.
    s.print_name = CmbPrinters->currentText();
    if (!kv::client::showOutcome(this, saveReceiptSettings(database(), s)))
        return;
    kv::showMessage(this, QStringLiteral("小票打印及相关参数保存成功！"), QStringLiteral("成功"),
                    kv::MsgIcon::Information);
}

// Rewrites the box with the text returned by lengthBoxLeft(). It runs when the focus leaves and
// again before saving.
void Tfrmsystemset::spid_len_EdtExit()
{
    spid_len_Edt->setText(lengthBoxLeft(spid_len_Edt->text()));
}

void Tfrmsystemset::hyid_len_EdtExit()
{
    hyid_len_Edt->setText(lengthBoxLeft(hyid_len_Edt->text()));
}

// Watches the two length boxes for loss of focus and runs the matching exit step.
bool Tfrmsystemset::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == spid_len_Edt)
            spid_len_EdtExit();
        else if (watched == hyid_len_Edt)
            hyid_len_EdtExit();
    }
    // The event is passed on and not swallowed, because the line edit still has to do its own
    // focus handling, such as hiding the cursor.
    return QDialog::eventFilter(watched, event);
}

// Saves the second tab in a fixed order: check the texts, tidy the lengths, check the lengths,
// store, then refresh the main caption.
void Tfrmsystemset::BitBtn3Click()
{
    if (!kv::client::savedTextsStorable(BitBtn3->parentWidget()))
        return;
    // The slot can run without a focus change, for example when called directly, so both boxes are
    // tidied here before they are checked.
    spid_len_EdtExit();
    hyid_len_EdtExit();
    // Shows the reason and puts the cursor in the box at fault. It returns void, so "return
    // refuse(...)" reports and leaves the slot in one statement.
    auto refuse = [this](const char *text, QLineEdit *focus) {
        kv::showMessage(this, QString::fromUtf8(text), QStringLiteral("提醒"), kv::MsgIcon::Information);
        focus->setFocus();
    };
    // One problem is reported per attempt. Nothing has been stored at this point, so any refusal
    // leaves the settings as they were.
    switch (checkNumberLengths(spid_len_Edt->text(), hyid_len_Edt->text())) {
    case LengthCheck::GoodsZero: return refuse("商品编号位数不能为零！", spid_len_Edt);
    case LengthCheck::GoodsTooLong: return refuse("商品编号位数不能大于18位！", spid_len_Edt);
    case LengthCheck::CardZero: return refuse("会员卡号位数不能为零！", hyid_len_Edt);
    case LengthCheck::CardTooLong: return refuse("会员卡号位数不能大于18位！", hyid_len_Edt);
    case LengthCheck::Ok: break;
    }
    BaseSettings s;
    s.softname = Edtsoftname->text().trimmed();
    // toInt() would turn unreadable text into 0, so the conversion has to come after the length
    // check.
    s.spid_length = spid_len_Edt->text().trimmed().toInt();
    s.hyid_length = hyid_len_Edt->text().trimmed().toInt();
    s.is_auto_spid = Chk_Auto_spid->isChecked();
    s.is_auto_hykh = Chk_Auto_hykh->isChecked();
    s.hyxf_money_select = Chkxfjz_select->isChecked();
    s.DownZdsj = ChkIsZdsj->isChecked();
    s.mrsjtx_alert = Chkmrtx_alert->isChecked();
    // A box without a selection has index -1, which is stored as 0, the first reminder page.
    s.mrtx_show_index = qMax(0, Cmbmrtx_show_index->currentIndex());
    if (!kv::client::showOutcome(this, saveOtherSettings(database(), s)))
        return;
    kv::showMessage(this, QStringLiteral("其它参数保存成功！"), QStringLiteral("提示"), kv::MsgIcon::Information);
    // The caption needs the company name too, which this window does not hold, so it is read
    // again. If that read fails, the old caption stays and the save still stands.
    BaseSettings now;
    if (readBaseSettings(database(), &now))
        updateMainCaption(s.softname, now.gs_name);
}

// A connection can be tested only while the reader is switched on; FormShow applies the same rule
// when loading.
void Tfrmsystemset::Chk_IC_ReadClick()
{
    BtnTest->setEnabled(Chk_IC_Read->isChecked());
}

// Checks port and rate, then tries the reader. The result decides whether the page may be saved.
void Tfrmsystemset::BtnTestClick()
{
    // Filled by checkReaderSettings() and used only after ReaderCheck::Ok; both other results
    // leave the slot first.
    int baud = 0;
    switch (checkReaderSettings(Cmbckh->currentIndex(), Cmbbtl->currentText(), &baud)) {
    case ReaderCheck::BadPort:
        kv::showMessage(this, QStringLiteral("请选择读卡器的串口号！"), QStringLiteral("提醒"), kv::MsgIcon::Warning);
        Cmbckh->setFocus();
        return;
    case ReaderCheck::BadBaud:
        kv::showMessage(this, QStringLiteral("请输入正确的波特率（1~4000000）！"), QStringLiteral("提醒"),
                        kv::MsgIcon::Warning);
        Cmbbtl->setFocus();
        return;
    case ReaderCheck::Ok:
        break;
    }
    if (kv::TestCardReader(this, Cmbckh->currentIndex(), baud)) {
        kv::showMessage(this, QStringLiteral("IC卡读卡器测试连接成功！请保存设置。"), QStringLiteral("提示"),
                        kv::MsgIcon::Information);
        // Enabled before it gets the focus, since a disabled widget cannot take it.
        Btn_IC_Save->setEnabled(true);
        Btn_IC_Save->setFocus();
    } else {
        kv::showMessage(this, QStringLiteral("IC卡读卡器初始化错误，请检查读卡器\r\r是否连接或所选串口被占用？"),
                        QStringLiteral("提醒"), kv::MsgIcon::Warning);
        // A failed test withdraws the permission given by an earlier successful one.
        Btn_IC_Save->setEnabled(false);
    }
}

// Stores the reader settings. As a public slot it can be called without a click, so it checks the
// button's state itself.
void Tfrmsystemset::Btn_IC_SaveClick()
{
    if (!Btn_IC_Save->isEnabled())
        return;
    // The rate is worked out again from the box and not remembered from the test, so the value
    // stored is the one on screen.
    int baud = 0;
    if (checkReaderSettings(Cmbckh->currentIndex(), Cmbbtl->currentText(), &baud) != ReaderCheck::Ok) {
        // The values changed after the test: test them again first.
        kv::showMessage(this, QStringLiteral("请输入正确的波特率（1~4000000）！"), QStringLiteral("提醒"),
                        kv::MsgIcon::Warning);
        Cmbbtl->setFocus();
        return;
    }
    if (!kv::client::showOutcome(this, saveCardReaderSettings(database(), Chk_IC_Read->isChecked(),
                                                              Cmbckh->currentIndex(), baud)))
        return;
    kv::showMessage(this, QStringLiteral("IC卡设置参数保存成功！"), QStringLiteral("提醒"), kv::MsgIcon::Information);
}

// Releases the card reader under the same owner pointer that BtnTestClick passed to
// TestCardReader(). The flag is needed because done() and the destructor both come here.
void Tfrmsystemset::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    kv::CloseCardReader(this);
}

// accept(), reject() and the window's close button all end up here in QDialog, so this one
// override covers each of them. The reader is released before the dialog reports its result.
void Tfrmsystemset::done(int r)
{
    FormClose();
    QDialog::done(r);
}

// --- Tfrmgsxx ----------------------------------------------------------------

Tfrmgsxx::Tfrmgsxx(QWidget *parent) : QDialog(parent)
{
    // Builds the company form, pairs the boxes with their baseset columns and sets up the Enter
    // key chain. Values arrive later in FormShow.
    setObjectName(QStringLiteral("frmgsxx"));
    setWindowTitle(QStringLiteral("公司信息修改"));
    resize(380, 200);
    auto *root = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    GsNameEdt = lineEdit(this, "GsNameEdt");
    FrEdt = lineEdit(this, "FrEdt");
    PhoneEdt = lineEdit(this, "PhoneEdt");
    AddressEdt = lineEdit(this, "AddressEdt");
    f->addRow(QStringLiteral("公司名称："), GsNameEdt);
    f->addRow(QStringLiteral("法人代表："), FrEdt);
    f->addRow(QStringLiteral("联系电话："), PhoneEdt);
    f->addRow(QStringLiteral("公司地址："), AddressEdt);
    root->addLayout(f);
    root->addStretch();
    // The ampersand makes Alt+O press this button; the other one answers to Alt+C.
    SureBtn = button(this, "确定(&O)", "SureBtn");
    CancelBtn = button(this, "取消(&C)", "CancelBtn");
    root->addLayout(buttonRow({SureBtn, CancelBtn}));
    kv::client::noDefaultButtons(this);
    const QSqlDatabase db = database();
    kv::client::limitToColumn(GsNameEdt, db, QStringLiteral("baseset"), QStringLiteral("gs_name"));
    kv::client::limitToColumn(FrEdt, db, QStringLiteral("baseset"), QStringLiteral("gs_fr"));
    kv::client::limitToColumn(PhoneEdt, db, QStringLiteral("baseset"), QStringLiteral("gs_dh"));
    kv::client::limitToColumn(AddressEdt, db, QStringLiteral("baseset"), QStringLiteral("gs_dz"));
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmgsxx::SureBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &Tfrmgsxx::CancelBtnClick);
    // Enter moves to the next box; on the last box and the button it confirms.
    kv::client::onEnter(GsNameEdt, [this] { FrEdt->setFocus(); });
    kv::client::onEnter(FrEdt, [this] { PhoneEdt->setFocus(); });
    kv::client::onEnter(PhoneEdt, [this] { AddressEdt->setFocus(); });
    // Enter in the address box only moves the focus to the button. A second Enter there saves, so
    // the user can still look over the form.
    kv::client::onEnter(AddressEdt, [this] { SureBtn->setFocus(); });
    kv::client::onEnter(SureBtn, [this] { SureBtnClick(); });
}

// Loads once, on the first show caused by the program, so restoring the window keeps the user's
// edits.
void Tfrmgsxx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown && !event->spontaneous())
        FormShow();
}

// Copies the company fields into the boxes. After a read error the message comes first and the
// boxes then get whatever s holds.
void Tfrmgsxx::FormShow()
{
    m_shown = true;
    BaseSettings s;
    QSqlError error;
    if (!readBaseSettings(database(), &s, &error))
        kv::client::showDatabaseError(this, error);
    GsNameEdt->setText(s.gs_name);
    FrEdt->setText(s.gs_fr);
    PhoneEdt->setText(s.gs_dh);
    AddressEdt->setText(s.gs_dz);
}

// Saves the company data and closes the window on success. Only the name is required; the other
// three boxes may be empty.
void Tfrmgsxx::SureBtnClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    // A name made up of spaces counts as empty.
    if (GsNameEdt->text().trimmed().isEmpty()) {
        kv::showMessage(this, QStringLiteral("请输入公司名称！"), QStringLiteral("提醒"), kv::MsgIcon::Warning);
        GsNameEdt->setFocus();
        return;
    }
    if (!kv::client::showOutcome(
            this, saveCompanyInfo(database(), GsNameEdt->text(), FrEdt->text(), PhoneEdt->text(), AddressEdt->text())))
        return;
    kv::showMessage(this, QStringLiteral("公司信息修改成功！"), QStringLiteral("成功"), kv::MsgIcon::Information);
    // The counterpart of BitBtn3Click: here the software name is the missing half of the caption
    // and is read back. The window closes even when this read fails, because the data is already
    // stored.
    BaseSettings now;
    if (readBaseSettings(database(), &now))
        updateMainCaption(now.softname, GsNameEdt->text().trimmed());
    accept();
}
