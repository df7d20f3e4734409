/*
 * Runs the dialog that adds members or edits a stored one. The constructor builds the controls,
 * and the first showing fills them, from defaults when adding or from the member's row when
 * editing. Saving gathers the controls into one MemberInput and hands it to addMember() or
 * editMember(). For an edit, m_member keeps the figures the window opened with, so a refused save
 * can show what another till changed. A photo lives in m_image, with its JPEG bytes in m_jpeg when
 * there are some. One event filter handles keys, selection on click and the checks made when a box
 * loses focus.
 */
#include "client/members/MemberEditor.h"

#include "client/core/FormHelpers.h"
#include "client/core/ColumnLimits.h"
#include "client/core/CommandTable.h"
#include "client/core/DbErrors.h"

#include "client/core/CardReader.h"
#include "client/core/Pinyin.h"
#include "client/core/share.h"
#include "client/members/CardTypesWindow.h"
#include "client/members/MemberInfoWindows.h"
#include "client/members/MemberLists.h"
#include "client/members/MemberPassword.h"
#include "common/AppPaths.h"
#include "common/FileFilters.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv::members;

// The dialog built last, or null. The constructor sets it and the destructor clears it; it does
// not own the dialog.
Tfrmhygl_add *frmhygl_add = nullptr;

namespace {

// What the password boxes hold in edit mode: the stored password is never
// shown; as long as both boxes still hold this, it is kept as it is.
const QString kKeepPassword = QString(8, QChar(0x1));

// The object name repeats the member's name. A width of 0 leaves the size to the layout.
QLineEdit *edit(QWidget *parent, const char *name, int width = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (width)
        e->setFixedWidth(width);
    return e;
}

// An editable box can show a stored text that is not in its list; a fixed list would ignore
// setCurrentText() for such a value. NoInsert keeps Enter from adding typed text to the list.
QComboBox *combo(QWidget *parent, const char *name, bool editable = true)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(editable);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// Filters characters only, and only what is typed: setText() is not held back by a validator.
// "1.2.3" and an empty box both get through with `withPoint`, so EdtknyeExit() and EdtgbfExit()
// parse the text when the focus leaves.
void setDigits(QLineEdit *e, bool withPoint)
{
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(withPoint ? QStringLiteral("[0-9.]*") : QStringLiteral("[0-9]*")), e));
}

} // namespace

Tfrmhygl_add::Tfrmhygl_add(QWidget *parent) : QDialog(parent)
{
    frmhygl_add = this;
    setObjectName(QStringLiteral("frmhygl_add"));
    buildUi();
}

Tfrmhygl_add::~Tfrmhygl_add()
{
    // Repeated here for a dialog destroyed without done() or closeEvent() having run. After a
    // normal close this is a further call for the same window.
    kv::CloseCardReader(this);
    // A newer dialog may have taken the pointer over, and then it must keep it.
    if (frmhygl_add == this)
        frmhygl_add = nullptr;
}

// Creation order matters, because focusNextChild() follows it when Enter is pressed. Signals are
// connected and the event filter is spread over the children only at the end, when the controls
// exist.
void Tfrmhygl_add::buildUi()
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto *root = new QVBoxLayout(this);

    auto *basic = new QGroupBox(QStringLiteral("会员基本信息"), this);
    auto *g1 = new QGridLayout(basic);
    auto label = [](const char *t, QWidget *p) { return new QLabel(QString::fromUtf8(t), p); };
    // The current row of g1. The left pair of a row uses r as it is, and the right pair moves on
    // with r++, so Edthykh and Edthyxm share row 0 and Edtpyjm starts row 1.
    int r = 0;
    Edthykh = edit(basic, "Edthykh");
    BitBtn1 = new QToolButton(basic);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setText(QStringLiteral("…"));
    BitBtn1->setToolTip(QStringLiteral("自动生成会员卡号"));
    auto *cardRow = new QHBoxLayout;
    cardRow->addWidget(Edthykh);
    cardRow->addWidget(BitBtn1);
    g1->addWidget(label("会员卡号：", basic), r, 0);
    g1->addLayout(cardRow, r, 1);
    Edthyxm = edit(basic, "Edthyxm");
    g1->addWidget(label("会员姓名：", basic), r, 2);
    g1->addWidget(Edthyxm, r++, 3);
    Edtpyjm = edit(basic, "Edtpyjm");
    g1->addWidget(label("拼音简码：", basic), r, 0);
    g1->addWidget(Edtpyjm, r, 1);
    Cmbhyzt = combo(basic, "Cmbhyzt");
    Cmbhyzt->addItems({QStringLiteral("可用"), QStringLiteral("停用"), QStringLiteral("挂失")});
    g1->addWidget(label("会员状态：", basic), r, 2);
    g1->addWidget(Cmbhyzt, r++, 3);
    Dtpbkrq = new QDateEdit(basic);
    Dtpbkrq->setObjectName(QStringLiteral("Dtpbkrq"));
    Dtpbkrq->setCalendarPopup(true);
    Dtpbkrq->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    g1->addWidget(label("办卡日期：", basic), r, 0);
    g1->addWidget(Dtpbkrq, r, 1);
    Chk_dqrq = new QCheckBox(QStringLiteral("到期日期"), basic);
    Chk_dqrq->setObjectName(QStringLiteral("Chk_dqrq"));
    Dtpdqrq = new QDateEdit(basic);
    Dtpdqrq->setObjectName(QStringLiteral("Dtpdqrq"));
    Dtpdqrq->setCalendarPopup(true);
    Dtpdqrq->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    g1->addWidget(Chk_dqrq, r, 2);
    g1->addWidget(Dtpdqrq, r++, 3);

    // Builds the left half of a card row and stores the new box and button through the two
    // pointers. It reads r by reference but does not advance it: the caller adds the matching
    // figure on the same row and does the r++.
    auto cardBox = [&](const char *text, const char *name, const char *btnName, const char *hint,
                       QComboBox **box, QToolButton **btn) {
        *box = combo(basic, name);
        *btn = new QToolButton(basic);
        (*btn)->setObjectName(QLatin1String(btnName));
        (*btn)->setText(QStringLiteral("…"));
        (*btn)->setToolTip(QString::fromUtf8(hint));
        auto *h = new QHBoxLayout;
        h->addWidget(*box, 1);
        h->addWidget(*btn);
        g1->addWidget(label(text, basic), r, 0);
        g1->addLayout(h, r, 1);
    };
    cardBox("折 扣 卡：", "Cmbzkk", "BtnZkk", "点击选择折扣卡类型", &Cmbzkk, &BtnZkk);
    Edthyjf = edit(basic, "Edthyjf");
    setDigits(Edthyjf, false);
    g1->addWidget(label("会员积分：", basic), r, 2);
    g1->addWidget(Edthyjf, r++, 3);
    cardBox("储 值 卡：", "Cmbczk", "BtnCzk", "点击选择储值卡类型", &Cmbczk, &BtnCzk);
    Edtknye = edit(basic, "Edtknye");
    setDigits(Edtknye, true);
    g1->addWidget(label("卡内金额：", basic), r, 2);
    g1->addWidget(Edtknye, r++, 3);
    cardBox("计 次 卡：", "Cmbjck", "BtnJck", "点击选择计次卡类型", &Cmbjck, &BtnJck);
    Edtsycs = edit(basic, "Edtsycs");
    setDigits(Edtsycs, false);
    g1->addWidget(label("可用次数：", basic), r, 2);
    g1->addWidget(Edtsycs, r++, 3);
    Edtpass = edit(basic, "Edtpass");
    Edtpass->setEchoMode(QLineEdit::Password);
    Edtpass2 = edit(basic, "Edtpass2");
    Edtpass2->setEchoMode(QLineEdit::Password);
    g1->addWidget(label("会员密码：", basic), r, 0);
    g1->addWidget(Edtpass, r, 1);
    g1->addWidget(label("确认密码：", basic), r, 2);
    g1->addWidget(Edtpass2, r++, 3);
    Chk_Zdsj = new QCheckBox(QStringLiteral("该卡根据积分自动升级"), basic);
    Chk_Zdsj->setObjectName(QStringLiteral("Chk_Zdsj"));
    // Shown later by CardKindChange() or loadMember(). While it is hidden, gather() counts it as
    // off, whatever its check mark.
    Chk_Zdsj->setVisible(false);
    g1->addWidget(Chk_Zdsj, r++, 1, 1, 3);

    auto *detail = new QGroupBox(QStringLiteral("会员详细信息"), this);
    auto *outer = new QHBoxLayout(detail);
    auto *g2 = new QGridLayout;
    g2->setColumnStretch(1, 1);
    g2->setColumnStretch(3, 1);
    outer->addLayout(g2, 1);
    // A caption and its control at (row, col); `span` columns for the control.
    auto place = [&](const char *text, QWidget *w, int row, int col, int span = 1) {
        g2->addWidget(label(text, detail), row, col);
        g2->addWidget(w, row, col + 1, 1, span);
    };
    // Created in the order Enter walks through them.
    Cmbhyxb = combo(detail, "Cmbhyxb");
    Cmbhyxb->addItems({QStringLiteral("男"), QStringLiteral("女")});
    Cmbbirth_type = combo(detail, "Cmbbirth_type");
    Cmbbirth_type->addItems({QStringLiteral("不管理"), QStringLiteral("农历"), QStringLiteral("公历")});
    Edtmonth = edit(detail, "Edtmonth", 36);
    Edtday = edit(detail, "Edtday", 36);
    setDigits(Edtmonth, false);
    setDigits(Edtday, false);
    auto *bday = new QHBoxLayout;
    bday->addWidget(Cmbbirth_type);
    bday->addWidget(Edtmonth);
    bday->addWidget(new QLabel(QStringLiteral("月"), detail));
    bday->addWidget(Edtday);
    bday->addWidget(new QLabel(QStringLiteral("日"), detail));
    Cmbhyzy = combo(detail, "Cmbhyzy");
    Edtmobile = edit(detail, "Edtmobile");
    Cmbzjlx = combo(detail, "Cmbzjlx");
    Edtzjhm = edit(detail, "Edtzjhm");
    Cmbxqah = combo(detail, "Cmbxqah");
    Edtemail = edit(detail, "Edtemail");
    for (QComboBox *c : {Cmbhyxb, Cmbhyzy, Cmbzjlx, Cmbxqah}) {
        c->setMinimumWidth(130); // room for the usual list texts
        c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    Edtlxdz = edit(detail, "Edtlxdz");
    Edtbz = edit(detail, "Edtbz");
    Edtjsr = edit(detail, "Edtjsr");
    place("性    别：", Cmbhyxb, 0, 0);
    g2->addWidget(label("会员生日：", detail), 0, 2);
    g2->addLayout(bday, 0, 3);
    place("会员职业：", Cmbhyzy, 1, 0);
    place("联系电话：", Edtmobile, 1, 2);
    place("证件类型：", Cmbzjlx, 2, 0);
    place("证件号码：", Edtzjhm, 2, 2);
    place("兴趣爱好：", Cmbxqah, 3, 0);
    place("电子邮件：", Edtemail, 3, 2);
    place("联系地址：", Edtlxdz, 4, 0, 3);
    place("备注信息：", Edtbz, 5, 0, 3);
    place("介 绍 人：", Edtjsr, 6, 0);

    auto *photoBox = new QGroupBox(QStringLiteral("照片菜单，请单击鼠标右键"), detail);
    auto *pv = new QVBoxLayout(photoBox);
    Image1 = new QLabel(photoBox);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(120, 150);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFrameShape(QFrame::StyledPanel);
    Image1->setToolTip(QStringLiteral("双击查看大图"));
    // Without this policy Image1 would not emit customContextMenuRequested, the signal that opens
    // the photo menu below.
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The loop at the end of this method installs the filter on Image1 again. Qt then moves the
    // filter instead of adding a second one, so a double click opens the viewer once.
    Image1->installEventFilter(this);
    pv->addWidget(Image1, 0, Qt::AlignHCenter);
    BtnPz = new QPushButton(QStringLiteral("照片采集"), photoBox);
    BtnPz->setObjectName(QStringLiteral("BtnPz"));
    BtnPz->setToolTip(QStringLiteral("摄像头拍照"));
    BtnClearPhoto = new QPushButton(QStringLiteral("清除照片"), photoBox);
    BtnClearPhoto->setObjectName(QStringLiteral("BtnClearPhoto"));
    BtnClearPhoto->setToolTip(QStringLiteral("清除照片文件"));
    auto *pb = new QHBoxLayout;
    pb->addWidget(BtnPz);
    pb->addWidget(BtnClearPhoto);
    pv->addLayout(pb);
    // A hidden label used as state: its text tells where the current picture came from. "pz.bmp"
    // stands for the camera, "select.bmp" for a chosen BMP file, and empty for the rest.
    Lblphototype = new QLabel(photoBox);
    Lblphototype->setObjectName(QStringLiteral("Lblphototype"));
    Lblphototype->setVisible(false);
    outer->addWidget(photoBox);

    root->addWidget(basic);
    root->addWidget(detail);
    auto *bottom = new QHBoxLayout;
    Lblgbf = new QLabel(QStringLiteral("卡工本费："), this);
    Lblgbf->setObjectName(QStringLiteral("Lblgbf"));
    Edtgbf = edit(this, "Edtgbf", 90);
    setDigits(Edtgbf, true);
    bottom->addWidget(Lblgbf);
    bottom->addWidget(Edtgbf);
    bottom->addStretch(1);
    BtnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    // Push buttons in a dialog are auto-default, so one of them can become the button that Enter
    // presses. With this off, neither saving nor leaving becomes that default.
    for (QPushButton *b : {BtnSave, BtnExit})
        b->setAutoDefault(false);
    bottom->addWidget(BtnSave);
    bottom->addWidget(BtnExit);
    root->addLayout(bottom);

    // Photo popup menu.
    auto *menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("添加照片文件")), &QAction::triggered, this, &Tfrmhygl_add::PopAddPhotoClick);
    connect(menu->addAction(QStringLiteral("照片采集")), &QAction::triggered, this, &Tfrmhygl_add::PopCameraClick);
    connect(menu->addAction(QStringLiteral("清除照片信息")), &QAction::triggered, this,
            &Tfrmhygl_add::PopClearPhotoClick);
    connect(menu->addAction(QStringLiteral("查看大图")), &QAction::triggered, this, &Tfrmhygl_add::PopViewPhotoClick);
    connect(Image1, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(Image1->mapToGlobal(p)); });

    // Connected after the lists above were filled, so their addItems() calls reach no handler.
    // CardKindChange() and the others touch controls from different parts of the window and need
    // them all to exist.
    connect(BitBtn1, &QToolButton::clicked, this, &Tfrmhygl_add::BitBtn1Click);
    connect(BtnZkk, &QToolButton::clicked, this, &Tfrmhygl_add::BtnZkkClick);
    connect(BtnCzk, &QToolButton::clicked, this, &Tfrmhygl_add::BtnCzkClick);
    connect(BtnJck, &QToolButton::clicked, this, &Tfrmhygl_add::BtnJckClick);
    for (QComboBox *c : {Cmbzkk, Cmbczk, Cmbjck})
        connect(c, &QComboBox::currentTextChanged, this, &Tfrmhygl_add::CardKindChange);
    connect(Edthyxm, &QLineEdit::textChanged, this, &Tfrmhygl_add::EdthyxmChange);
    connect(Cmbbirth_type, &QComboBox::currentTextChanged, this, &Tfrmhygl_add::Cmbbirth_typeChange);
    connect(Chk_dqrq, &QCheckBox::toggled, this, &Tfrmhygl_add::Chk_dqrqClick);
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmhygl_add::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &Tfrmhygl_add::BtnExitClick);
    connect(BtnPz, &QPushButton::clicked, this, &Tfrmhygl_add::PopCameraClick);
    connect(BtnClearPhoto, &QPushButton::clicked, this, &Tfrmhygl_add::PopClearPhotoClick);

    // The window sees the keys before its controls; clicking into an edit selects it.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

// Show events can come more than once for one window. The flag lets only the first run FormShow(),
// which would otherwise overwrite what the operator has typed.
void Tfrmhygl_add::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Replaces the lists of the card, occupation, document and hobby boxes. Signals are blocked
// because clear() and addItems() change the current text, which would run CardKindChange() on
// half-filled boxes. The three card boxes get kNotUsed as first entry, the others only what was
// read.
void Tfrmhygl_add::fillLists()
{
    const MemberChoices choices = readMemberChoices(database());
    auto fill = [&](QComboBox *c, QStringList items, bool notUsedFirst) {
        const QSignalBlocker b(c);
        c->clear();
        if (notUsedFirst)
            items.prepend(kNotUsed);
        c->addItems(items);
    };
    fill(Cmbzkk, choices.zkk, true);
    fill(Cmbczk, choices.czk, true);
    fill(Cmbjck, choices.jck, true);
    fill(Cmbhyzy, choices.hyzy, false);
    fill(Cmbzjlx, choices.zjlx, false);
    fill(Cmbxqah, choices.xqah, false);
}

// Ties each text control to its column of hyxx, so that limitToColumn() can apply that column's
// limit. A new text box stored in hyxx needs its pair here. The figures, passwords, birthday parts
// and card fee are not in these tables.
void Tfrmhygl_add::limitToColumns(const QSqlDatabase &db)
{
    using kv::client::limitToColumn;
    const QString t = QStringLiteral("hyxx");
    const std::pair<QLineEdit *, const char *> edits[] = {
        {Edthykh, "hykh"}, {Edthyxm, "hyxm"}, {Edtpyjm, "pyjm"}, {Edtmobile, "mobile"}, {Edtzjhm, "zjhm"},
        {Edtemail, "email"}, {Edtlxdz, "lxdz"}, {Edtbz, "bz"}, {Edtjsr, "jsr"}};
    for (const auto &[e, column] : edits)
        limitToColumn(e, db, t, QLatin1String(column));
    const std::pair<QComboBox *, const char *> boxes[] = {
        {Cmbhyzt, "hyzt"}, {Cmbzkk, "zkk"}, {Cmbczk, "czk"}, {Cmbjck, "jck"}, {Cmbhyxb, "hyxb"},
        {Cmbbirth_type, "birth_type"}, {Cmbhyzy, "hyzy"}, {Cmbzjlx, "zjlx"}, {Cmbxqah, "xqah"}};
    for (const auto &[b, column] : boxes)
        limitToColumn(b, db, t, QLatin1String(column));
}

// Runs once per window. The lists are filled before any value is set, because filling clears the
// boxes' texts.
void Tfrmhygl_add::FormShow()
{
    // The shared flags are copied once, so a later change to them does not switch an open window
    // between adding and editing.
    m_addMode = share::MemberAddMode;
    m_fromMain = share::MemberEditFromMain;
    Lblphototype->clear();
    fillLists();
    const QSqlDatabase db = database();
    limitToColumns(db);
    const bool reader = kv::OpenCardReader(this, db, kv::CardReaderOpen::BeepOnly);
    if (m_addMode) {
        setWindowTitle(QStringLiteral("新增会员信息"));
        clearForNext();
        Lblgbf->setVisible(true);
        Edtgbf->setVisible(true);
        // Must follow clearForNext(), which empties Edthykh and would wipe the generated number.
        if (autoCardNumbers(db))
            BitBtn1Click();
    } else {
        setWindowTitle(QStringLiteral("修改会员信息"));
        Lblgbf->setVisible(false);
        Edtgbf->setVisible(false);
        QSqlError error;
        if (!loadMember(&error)) {
            // A failed read is shown as what it is, never as a missing member.
            if (error.isValid())
                kv::client::showDatabaseError(this, error);
            else
                kv::warn(this, QStringLiteral("该会员资料已不存在！"));
            // Posted, not called directly, because this still runs inside showEvent(). With
            // exec(), the dialog's event loop starts only after the show, so an immediate reject()
            // would find no loop to end.
            QTimer::singleShot(0, this, &QDialog::reject);
            return;
        }
        Edthykh->setFocus();
    }
    // Comes last because both branches set the whole title, which would drop the suffix.
    if (reader)
        setWindowTitle(windowTitle() + kv::CardReaderCaptionSuffix());
}

// Fills the window from the stored row. It returns false both when the row is missing and when the
// read failed, and FormShow() tells the two apart by whether `error` is valid. On false no control
// has been changed.
bool Tfrmhygl_add::loadMember(QSqlError *error)
{
    // A card number already held wins. Otherwise it is looked up once and kept, so a later call
    // reads the same member.
    if (m_card.isEmpty())
        m_card = currentMemberCard(m_fromMain);
    const std::optional<StoredMember> stored = readMember(database(), m_card, error);
    if (!stored)
        return false;
    const StoredMember &m = *stored;
    // What the window shows of the columns other tills change: a NULL
    // column shows as empty and counts as shown.
    const auto shown = [](const QString &v) { return v.isNull() ? QString(QLatin1String("")) : v; };
    // From here on m_member is the snapshot that editMember() receives beside the input. It must
    // hold what the window shows, so showStoredFigures() updates it together with the boxes.
    m_member.id = m.id;
    m_member.hykh = shown(m.hykh);
    m_member.hyjf = m.hyjf;
    m_member.knye = m.knye;
    m_member.sycs = m.sycs;
    m_member.hyzt = shown(m.hyzt);
    m_member.zkk = shown(m.zkk);
    m_member.czk = shown(m.czk);
    m_member.jck = shown(m.jck);
    // With a stored password both boxes get the eight placeholder characters, otherwise nothing.
    // gather() compares against this value: untouched boxes mean "keep", while clearing both
    // placeholders gives an empty password that counts as a change.
    m_passwordShown = m.hasPassword ? kKeepPassword : QString();
    Edthykh->setText(m.hykh);
    Edthyxm->setText(m.hyxm);
    // Must come after the name: setting Edthyxm runs EdthyxmChange(), which writes generated
    // initials here. In the reverse order a stored code edited by hand would be lost.
    Edtpyjm->setText(m.pyjm);
    Cmbhyzt->setCurrentText(m.hyzt);
    const QDate issued = m.bkrq.toDate();
    Dtpbkrq->setDate(issued.isValid() ? issued : QDate::currentDate());
    // A member without a valid issue date is shown with today's date, as a date box cannot be
    // empty. The date put in is remembered, so gather() can still report "none" while it stands
    // unchanged.
    m_bkrqShownForEmpty.reset();
    if (!issued.isValid())
        m_bkrqShownForEmpty = Dtpbkrq->date();
    Cmbzkk->setCurrentText(m.zkk);
    Cmbczk->setCurrentText(m.czk);
    Cmbjck->setCurrentText(m.jck);
    Edthyjf->setText(m_member.hyjf.toEdit());
    Edtknye->setText(m_member.knye.toEdit());
    Edtsycs->setText(m_member.sycs.toEdit());
    Edtpass->setText(m_passwordShown);
    Edtpass2->setText(m_passwordShown);
    Cmbhyxb->setCurrentText(m.hyxb);
    Cmbhyzy->setCurrentText(m.hyzy);
    Cmbzjlx->setCurrentText(m.zjlx);
    Cmbxqah->setCurrentText(m.xqah);
    Edtlxdz->setText(m.lxdz);
    Edtbz->setText(m.bz);
    Edtjsr->setText(m.jsr);
    {
        // Cmbbirth_typeChange() empties the month and day boxes for "不管理". Blocking it here leaves
        // both to the two lines that follow.
        const QSignalBlocker b(Cmbbirth_type);
        Cmbbirth_type->setCurrentText(m.birthType);
    }
    // The month is the first two characters and the day the last two, whatever stands between:
    // "05-20" gives 05 and 20. An empty birthday leaves both boxes empty.
    Edtmonth->setText(m.birthday.left(2));
    Edtday->setText(m.birthday.right(2));
    Edtmobile->setText(m.mobile);
    Edtzjhm->setText(m.zjhm);
    Edtemail->setText(m.email);
    const QString expiry = dateTextIfValid(m.dqrq);
    Chk_dqrq->setChecked(!expiry.isEmpty());
    if (!expiry.isEmpty())
        Dtpdqrq->setDate(QDate::fromString(expiry, QStringLiteral("yyyy-MM-dd")));
    // Set directly because toggled is emitted only on a change. A member without an expiry date
    // leaves the new check box unchecked, so Chk_dqrqClick() would not run and the date would stay
    // enabled.
    Dtpdqrq->setEnabled(Chk_dqrq->isChecked());
    m_image = QImage();
    m_jpeg.clear();
    if (!m.photo.isEmpty()) {
        // The stored bytes are kept beside the decoded picture so that saving passes them on
        // without encoding them again. Bytes that do not decode are dropped, so m_jpeg does not
        // outlive a missing image here.
        m_jpeg = m.photo;
        m_image = QImage::fromData(m_jpeg, "JPG");
        if (m_image.isNull())
            m_jpeg.clear();
    } else {
        Lblphototype->clear();
    }
    showPhoto();
    CardKindChange();
    // Comes after CardKindChange(), so on opening the stored flag decides whether the upgrade box
    // shows. The discount card decides again as soon as a card box changes.
    Chk_Zdsj->setChecked(m.zdsj);
    Chk_Zdsj->setVisible(m.zdsj);
    return true;
}

// Puts the window into its state for a new member, both on opening in add mode and after each
// member added. The expiry date is preset to 365 days ahead but stays disabled until Chk_dqrq is
// checked.
void Tfrmhygl_add::clearForNext()
{
    for (QLineEdit *e : {Edthykh, Edthyxm, Edtpyjm, Edtmonth, Edtday, Edtmobile, Edtzjhm, Edtemail, Edtlxdz, Edtbz,
                         Edtjsr, Edtpass, Edtpass2})
        e->clear();
    for (QComboBox *c : {Cmbhyxb, Cmbhyzy, Cmbzjlx, Cmbxqah})
        c->setEditText(QString());
    Cmbhyzt->setCurrentText(kStateUsable);
    Dtpbkrq->setDate(QDate::currentDate());
    Dtpdqrq->setDate(QDate::currentDate().addDays(365));
    Chk_dqrq->setChecked(false);
    Dtpdqrq->setEnabled(false);
    Cmbzkk->setCurrentText(kNotUsed);
    Cmbczk->setCurrentText(kNotUsed);
    Cmbjck->setCurrentText(kNotUsed);
    {
        const QSignalBlocker b(Cmbbirth_type);
        Cmbbirth_type->setCurrentText(QStringLiteral("不管理"));
    }
    Edthyjf->setText(QStringLiteral("0"));
    Edtknye->setText(QStringLiteral("0.00"));
    Edtsycs->setText(QStringLiteral("0"));
    Edtgbf->setText(QStringLiteral("0"));
    Chk_Zdsj->setChecked(false);
    // Set outright, since CardKindChange() runs only if one of the card boxes above really changed
    // its text.
    Chk_Zdsj->setVisible(false);
    Lblphototype->clear();
    m_image = QImage();
    m_jpeg.clear();
    m_photoFile.clear();
    showPhoto();
}

// Without a next number the box keeps its content, so a number typed by hand survives.
void Tfrmhygl_add::ID_Add()
{
    if (const std::optional<QString> next = nextCardNumber(database()))
        Edthykh->setText(*next);
}

// The focus goes to the name once there is a card number, generated or typed, and otherwise to the
// empty card box.
void Tfrmhygl_add::BitBtn1Click()
{
    ID_Add();
    if (!Edthykh->text().isEmpty())
        Edthyxm->setFocus();
    else
        Edthykh->setFocus();
}

void Tfrmhygl_add::openCardTypes(int kind)
{
    if (!checkRight(this, database(), QStringLiteral("base_hykset")))
        return;
    // All three flags are written on each call, so none stays set from an earlier one: kind 1
    // gives false, true, false. This happens before the window is built.
    share::SelectDiscountCardType = kind == 0;
    share::SelectStoredCardType = kind == 1;
    share::SelectCountCardType = kind == 2;
    Tfrmhyk_set w;
    w.exec();
}

void Tfrmhygl_add::BtnZkkClick() { openCardTypes(0); }
void Tfrmhygl_add::BtnCzkClick() { openCardTypes(1); }
void Tfrmhygl_add::BtnJckClick() { openCardTypes(2); }

// Connected to all three card boxes, but only the discount card counts. Hiding the box keeps its
// check mark, which shows again when a discount card in use is chosen.
void Tfrmhygl_add::CardKindChange()
{
    Chk_Zdsj->setVisible(kv::lookup::cardInUse(Cmbzkk->currentText()));
}

// Each change of the name replaces the initials, including ones typed by hand, so a code of one's
// own has to be entered after the name. A blank name empties the box.
void Tfrmhygl_add::EdthyxmChange()
{
    const QString name = Edthyxm->text();
    Edtpyjm->setText(name.trimmed().isEmpty() ? QString() : kv::GetPinyinInitials(name).toUpper());
}

void Tfrmhygl_add::Cmbbirth_typeChange()
{
    if (Cmbbirth_type->currentText() == QStringLiteral("不管理")) {
        Edtmonth->clear();
        Edtday->clear();
    }
}

// The leave check of the month or day box: a non-empty value from 1 to
// `max`, else `tooBig` or `tooSmall` and the focus back in the box.
static bool birthdayPartExit(QWidget *parent, QLineEdit *box, int max, const char *tooBig, const char *tooSmall)
{
    const QString t = box->text().trimmed();
    if (t.isEmpty())
        return true;
    // toInt() gives 0 for text that is no number or does not fit an int, and this gets the
    // `tooSmall` message. For a month, 13 is above 12 and gives `tooBig`, 0 gives `tooSmall`, and
    // 12 passes.
    const int v = t.toInt();
    const char *msg = v > max ? tooBig : v <= 0 ? tooSmall : nullptr;
    if (!msg)
        return true;
    kv::info(parent, QString::fromUtf8(msg), QStringLiteral("提醒"));
    box->setFocus();
    return false;
}

// The event filter calls this after the focus has left and ignores the result; the message and the
// returned focus do the work. EdtdayExit(), EdtknyeExit() and EdtgbfExit() are used the same way.
bool Tfrmhygl_add::EdtmonthExit()
{
    return birthdayPartExit(this, Edtmonth, 12, "月份最大不能超过12月！", "月份最小不能低于1月！");
}

bool Tfrmhygl_add::EdtdayExit()
{
    return birthdayPartExit(this, Edtday, 31, "日期最大不能超过31日！", "日期最小不能低于1日！");
}

bool Tfrmhygl_add::EdtknyeExit()
{
    // A blank balance is written back as 0, so the operator sees the value that will be used.
    if (Edtknye->text().trimmed().isEmpty()) {
        Edtknye->setText(QStringLiteral("0"));
        return true;
    }
    // The balance as stored stands unchanged, beyond the money type too.
    if (kv::Money::parse(Edtknye->text()) || kv::WideAmount::parse(Edtknye->text()) == m_member.knye)
        return true;
    kv::showMessage(this, kv::client::notMoneyText(Edtknye->text()), QStringLiteral("提示"), kv::MsgIcon::Error);
    Edtknye->setFocus();
    return false;
}

// Differs from the balance check: only a truly empty box becomes 0, while one holding just spaces
// is accepted as it stands.
bool Tfrmhygl_add::EdtgbfExit()
{
    if (Edtgbf->text().isEmpty()) {
        Edtgbf->setText(QStringLiteral("0"));
        return true;
    }
    if (Edtgbf->text().trimmed().isEmpty() || kv::Money::parse(Edtgbf->text()))
        return true;
    kv::showMessage(this, kv::client::notMoneyText(Edtgbf->text(), QStringLiteral("输入的数据不合法！请检查。")),
                    QStringLiteral("提示"), kv::MsgIcon::Error);
    Edtgbf->setFocus();
    return false;
}

void Tfrmhygl_add::Chk_dqrqClick()
{
    Dtpdqrq->setEnabled(Chk_dqrq->isChecked());
}

// Reads the controls without changing or checking anything. Texts go in untrimmed, so
// BtnSaveClick() trims the card number and name itself where it uses them again.
MemberInput Tfrmhygl_add::gather() const
{
    MemberInput in;
    in.hykh = Edthykh->text();
    in.hyxm = Edthyxm->text();
    in.pyjm = Edtpyjm->text();
    in.hyzt = Cmbhyzt->currentText();
    // An issue date that was empty in the database stays empty as long as the box still shows the
    // day loadMember() put there. Any other day counts as entered.
    in.bkrq = (m_bkrqShownForEmpty && Dtpbkrq->date() == *m_bkrqShownForEmpty) ? QDate() : Dtpbkrq->date();
    in.hasExpiry = Chk_dqrq->isChecked();
    in.dqrq = Dtpdqrq->date();
    in.zkk = Cmbzkk->currentText();
    in.czk = Cmbczk->currentText();
    in.jck = Cmbjck->currentText();
    in.hyjf = Edthyjf->text();
    in.knye = Edtknye->text();
    in.sycs = Edtsycs->text();
    in.password = Edtpass->text();
    in.confirm = Edtpass2->text();
    // Both boxes as the window filled them: the stored password (or none,
    // or one given meanwhile at another till) stays.
    in.passwordUnchanged = !m_addMode && in.password == m_passwordShown && in.confirm == m_passwordShown;
    in.hyxb = Cmbhyxb->currentText();
    in.birthType = Cmbbirth_type->currentText();
    in.month = Edtmonth->text();
    in.day = Edtday->text();
    in.hyzy = Cmbhyzy->currentText();
    in.mobile = Edtmobile->text();
    in.zjlx = Cmbzjlx->currentText();
    in.zjhm = Edtzjhm->text();
    in.xqah = Cmbxqah->currentText();
    in.email = Edtemail->text();
    in.lxdz = Edtlxdz->text();
    in.bz = Edtbz->text();
    in.jsr = Edtjsr->text();
    // isVisibleTo(this) asks whether the box itself was hidden, and gives the same answer when the
    // dialog is not on screen; isVisible() would be false then.
    in.zdsj = Chk_Zdsj->isVisibleTo(this) && Chk_Zdsj->isChecked();
    // Existing JPEG bytes are used as they are. A camera or BMP picture has none, so it is encoded
    // here. With no picture photoJpeg stays empty.
    if (!m_image.isNull())
        in.photoJpeg = m_jpeg.isEmpty() ? encodeJpeg(m_image) : m_jpeg;
    in.cardFee = Edtgbf->text();
    return in;
}

// Saves through addMember() or editMember(). On any refusal the window stays open with the typed
// input, apart from figures replaced by showStoredFigures().
void Tfrmhygl_add::BtnSaveClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    const QSqlDatabase db = database();
    const MemberInput in = gather();
    // Override cursors form a stack, so this needs exactly one restore. It is restored before
    // showOutcome(), so that a message does not appear under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    kv::db::Outcome saved;
    std::optional<MemberFigures> stored;
    if (m_addMode) {
        saved = addMember(db, in, share::LoginOperator);
    } else {
        const kv::db::Result<std::optional<MemberFigures>> r = editMember(db, m_member, in);
        // `saved` takes the outcome, which both modes share. The figures an edit may bring back
        // are kept separately for the refusal case below.
        saved = r;
        stored = r.value;
    }
    QApplication::restoreOverrideCursor();
    if (!kv::client::showOutcome(this, saved)) {
        // Refused over figures another till changed: shown as stored now.
        if (stored)
            showStoredFigures(*stored);
        return;
    }
    // The camera's passing file has been used.
    if (Lblphototype->text() == QStringLiteral("pz.bmp"))
        QFile::remove(kv::paths::inHome(QStringLiteral("Pic/pztemp.bmp")));
    // The card number can itself be edited, so the edit branch passes both the number from the
    // snapshot and the new one.
    if (m_addMode)
        refreshMemberLists();
    else
        showMemberChanged(m_member.hykh, in.hykh.trimmed());
    // Adding keeps the window open and prepares it for the next member. `in` is a copy taken
    // before the save, so clearing the boxes does not affect it. Editing ends with accept(), which
    // closes through done().
    if (m_addMode) {
        kv::info(this, QStringLiteral("会员〖") + in.hyxm.trimmed() + QStringLiteral("〗信息录入成功！"));
        clearForNext();
        if (autoCardNumbers(db))
            BitBtn1Click();
    } else {
        // The window shows the JPEG as stored.
        if (!in.photoJpeg.isEmpty()) {
            m_jpeg = in.photoJpeg;
            m_image = QImage::fromData(m_jpeg, "JPG");
            showPhoto();
        }
        kv::info(this, QStringLiteral("该会员信息资料修改成功！"));
        accept();
    }
}

// Takes over only what differs from the snapshot. Say the window opened with 100 points and the
// operator typed 150: if 120 is stored now, box and snapshot become 120; if 100 is still stored,
// the 150 stays. The next save then compares against the updated snapshot.
void Tfrmhygl_add::showStoredFigures(const MemberFigures &stored)
{
    // Each value another till changed shows as stored, and counts as the
    // one the window opened with; the boxes nobody else changed keep what
    // the operator typed.
    const struct {
        kv::WideAmount *shown;
        kv::WideAmount now;
        QLineEdit *box;
    } figures[] = {{&m_member.hyjf, stored.hyjf, Edthyjf},
                   {&m_member.knye, stored.knye, Edtknye},
                   {&m_member.sycs, stored.sycs, Edtsycs}};
    for (const auto &f : figures) {
        if (*f.shown == f.now)
            continue;
        *f.shown = f.now;
        f.box->setText(f.now.toEdit());
    }
    if (m_member.hykh != stored.hykh) {
        m_member.hykh = stored.hykh;
        Edthykh->setText(stored.hykh);
    }
    // `shown` points into m_member, so writing through it moves the snapshot forward. `now` refers
    // into `stored`, which outlives this table.
    const struct {
        QString *shown;
        const QString &now;
        QComboBox *box;
    } texts[] = {{&m_member.hyzt, stored.hyzt, Cmbhyzt},
                 {&m_member.zkk, stored.zkk, Cmbzkk},
                 {&m_member.czk, stored.czk, Cmbczk},
                 {&m_member.jck, stored.jck, Cmbjck}};
    for (const auto &t : texts) {
        if (*t.shown == t.now)
            continue;
        *t.shown = t.now;
        t.box->setCurrentText(t.now); // the upgrade box follows the discount level
    }
}

void Tfrmhygl_add::BtnExitClick() { reject(); }

// Has to be called after each change of m_image. The label gets only a scaled copy that fits 120
// by 150, so a 600 by 600 picture appears as 120 by 120, while m_image keeps its full size.
void Tfrmhygl_add::showPhoto()
{
    if (m_image.isNull())
        Image1->clear();
    else
        Image1->setPixmap(QPixmap::fromImage(
            m_image.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// The file's ending selects the path, in upper or lower case. Each path decodes first and touches
// the members only when it has a picture, so a refusal leaves the previous photo in place.
void Tfrmhygl_add::loadPhotoFile(const QString &fileName)
{
    // A file that gives no picture changes nothing, and the operator is told.
    const QString name = QFileInfo(fileName).fileName();
    // The file is opened only to choose the message: if it can be read, the content or type is at
    // fault, otherwise the reading is.
    auto refuse = [this, &fileName, &name] {
        QFile f(fileName);
        kv::warn(this,
                 f.open(QIODevice::ReadOnly)
                     ? QStringLiteral("文件“%1”不是JPEG或BMP图片，不能用作会员照片！").arg(name)
                     : QStringLiteral("无法读取照片文件“%1”！").arg(name),
                 QStringLiteral("提醒"));
    };
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) {
        const QByteArray bytes = photoFromFile(fileName);
        const QImage img = QImage::fromData(bytes, "JPG");
        if (img.isNull())
            return refuse();
        // The bytes are kept with the picture, so gather() passes them on without another round of
        // JPEG loss.
        m_jpeg = bytes;
        m_image = img;
        Lblphototype->clear();
    } else if (ext == QLatin1String("bmp")) {
        const QImage img(fileName);
        if (img.isNull())
            return refuse();
        m_image = img;
        m_jpeg.clear(); // encoded as JPEG when saved
        m_photoFile = fileName;
        Lblphototype->setText(QStringLiteral("select.bmp"));
    } else {
        return refuse();
    }
    showPhoto();
}

// Called by the camera window. Clearing m_jpeg makes gather() encode the new picture instead of
// passing on the old bytes, and the "pz.bmp" mark lets BtnSaveClick() delete the temporary file
// after a successful save.
void Tfrmhygl_add::setCameraPicture(const QImage &image)
{
    m_image = image;
    m_jpeg.clear();
    Lblphototype->setText(QStringLiteral("pz.bmp"));
    showPhoto();
}

void Tfrmhygl_add::PopAddPhotoClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), kv::filters::kPictures);
    if (!file.isEmpty())
        loadPhotoFile(file);
}

void Tfrmhygl_add::PopCameraClick()
{
    // The camera window hands its picture over through setCameraPicture().
    kv::commands::openWindow(QStringLiteral("Tfrmhygl_pz"), this);
}

// Clears picture and bytes together, so gather() leaves photoJpeg empty. The source mark goes too,
// and the save then does not remove the camera's temporary file.
void Tfrmhygl_add::PopClearPhotoClick()
{
    m_image = QImage();
    m_jpeg.clear();
    Lblphototype->clear();
    showPhoto();
}

void Tfrmhygl_add::PopViewPhotoClick()
{
    if (m_image.isNull()) {
        kv::info(this, QStringLiteral("暂时还没有选好照片文件！"), QStringLiteral("提醒"));
        return;
    }
    // Made from the full-size image, not from the scaled one on the label. The lambda holds it by
    // reference, so it must run before this method returns.
    const QPixmap picture = QPixmap::fromImage(m_image);
    kv::commands::openWindow(QStringLiteral("Tfrmviewphoto"), this, [&picture](QDialog *w) {
        if (auto *viewer = qobject_cast<TPhotoViewer *>(w))
            viewer->setPicture(picture);
    });
}

// Installed on the child widgets, so it sees their events first. Returning true ends the event
// here, and whatever is not handled goes on to its control.
bool Tfrmhygl_add::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && watched == Image1) {
        PopViewPhotoClick();
        return true;
    }
    // Selecting is posted because the line edit handles the press after this filter and would
    // place the cursor, dropping the selection. The edit is the timer's context, so nothing runs
    // if it is destroyed first.
    if (event->type() == QEvent::MouseButtonPress) {
        if (auto *e = qobject_cast<QLineEdit *>(watched))
            QTimer::singleShot(0, e, &QLineEdit::selectAll);
    }
    // m_closed is tested now and again when the timer fires, since the dialog may close in
    // between. Without that, leaving with a bad value in a box could raise a message for a closed
    // window.
    if (event->type() == QEvent::FocusOut && !m_closed) {
        // Leave checks run after the focus has moved on.
        if (watched == Edtmonth)
            QTimer::singleShot(0, this, [this] { if (isVisible() && !m_closed) EdtmonthExit(); });
        else if (watched == Edtday)
            QTimer::singleShot(0, this, [this] { if (isVisible() && !m_closed) EdtdayExit(); });
        else if (watched == Edtknye)
            QTimer::singleShot(0, this, [this] { if (isVisible() && !m_closed) EdtknyeExit(); });
        else if (watched == Edtgbf)
            QTimer::singleShot(0, this, [this] { if (isVisible() && !m_closed) EdtgbfExit(); });
    }
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (k->key() == Qt::Key_F2) {
            if (kv::ReadCardNumber(this, database(), Edthykh) != kv::CardRead::Off)
                Edthykh->setFocus();
            return true;
        }
        // Enter moves to the next control, except on buttons, which get the key themselves. Two
        // jumps leave the creation order: Edtpass2 skips the upgrade box, and Edtjsr skips the
        // photo buttons and goes to saving.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !qobject_cast<QPushButton *>(watched)
            && !qobject_cast<QToolButton *>(watched)) {
            if (watched == Edtpass2)
                Cmbhyxb->setFocus();
            else if (watched == Edtjsr || watched == Edtgbf)
                BtnSave->setFocus();
            else
                focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Can run twice for one close: QDialog::closeEvent() rejects a visible dialog, which leads back
// through done(). Both steps therefore have to bear repeating.
void Tfrmhygl_add::FormClose()
{
    m_closed = true;
    kv::CloseCardReader(this);
}

void Tfrmhygl_add::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

// accept() and reject() both end here, so saving, the exit button and Escape release the card
// reader and stop the leave checks before the dialog hides.
void Tfrmhygl_add::done(int r)
{
    FormClose();
    QDialog::done(r);
}
