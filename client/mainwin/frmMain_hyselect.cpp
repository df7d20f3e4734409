/*
 * Lets the cashier find a member and load it into the consumption view. Showing the window or
 * changing the search text runs search(), which fills the grid and records in m_listed whether the
 * load worked. BtnSaveClick accepts a pick only from a loaded, non-empty list, reads that member
 * again from the database and writes it through m_target. An expired or unusable member is refused
 * with the window left open. Closing by pick or cancel goes through done(), which empties the
 * list, so a pick must read its grid values before accept().
 */
#include "client/mainwin/frmMain_hyselect.h"

#include "client/core/FormHelpers.h"
#include "client/core/DbErrors.h"
#include "client/mainwin/MainViews.h"
#include "client/mainwin/MainLookup.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kvdata.h"
#include "client/members/MemberGridLayout.h"
#include "common/MessageBox.h"

#include <QColor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Without the data module this gives an invalid connection, so a query on it fails with an error
// instead of dereferencing null.
QSqlDatabase shopDb() { return DM ? DM->db() : QSqlDatabase(); }
}

TfrmMain_hyselect::TfrmMain_hyselect(TMainViews *target, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_target(target)
{
    setObjectName(QStringLiteral("frmMain_hyselect"));
    resize(640, 360);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(4, 4, 4, 4);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("查找会员："), this));
    Edtsearch = new QLineEdit(this);
    Edtsearch->setObjectName(QStringLiteral("Edtsearch"));
    Edtsearch->setToolTip(QStringLiteral("输入会员卡号、姓名、拼音简码等信息查找会员"));
    row->addWidget(Edtsearch, 1);
    BtnSave = new QPushButton(QStringLiteral("确定(F5)"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnExit = new QPushButton(QStringLiteral("取消(F4)"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    row->addWidget(BtnSave);
    row->addWidget(BtnExit);
    frame->addLayout(row);

    DBGridEh1 = new kv::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // The member grid's titles and widths for the listed fields.
    const QList<kv::GridColumn> memberColumns = kv::members::memberGridColumns();
    QList<kv::GridColumn> cols;
    for (const QString &f : kv::lookup::pickListColumns()) {
        // Fallback for a field that the member grid does not define: the field name as title and
        // 70 as width. The loop below replaces both when it finds the field.
        kv::GridColumn c{f, f, 70, f == QStringLiteral("dqrq") ? kv::ColumnKind::Date : kv::ColumnKind::Text};
        for (const kv::GridColumn &m : memberColumns)
            if (m.field == f) {
                c.title = m.title;
                c.width = kv::members::memberColumnWidth(f, m.width, DBGridEh1);
            }
        cols << c;
    }
    DBGridEh1->setColumns(cols);
    DBGridEh1->setKeyField(QStringLiteral("hykh"));
    DBGridEh1->setToolTip(QStringLiteral("双击会员所在栏进行选取！"));
    DBGridEh1->setRowColorRule([](const kv::GridRowRef &r) {
        return kv::lookup::memberRowRed(r.text(QStringLiteral("hyzt")), r.value(QStringLiteral("dqrq")))
                   ? QColor(Qt::red)
                   : QColor();
    });
    frame->addWidget(DBGridEh1, 1);
    setStyleSheet(QStringLiteral("TfrmMain_hyselect { border: 1px solid #808080; }"));

    kv::client::selectAllOnClick(Edtsearch);
    kv::client::noDefaultButtons(this);
    connect(Edtsearch, &QLineEdit::textChanged, this, &TfrmMain_hyselect::EdtsearchChange);
    connect(BtnSave, &QPushButton::clicked, this, &TfrmMain_hyselect::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &TfrmMain_hyselect::BtnExitClick);
    // The row number only filters out negative values; the pick itself takes the grid's current
    // row.
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, [this](int row) {
        if (row >= 0)
            BtnSaveClick();
    });
}

void TfrmMain_hyselect::search(bool filtered)
{
    const QString text = Edtsearch->text().trimmed();
    // Kept so that BtnSaveClick can repeat the same kind of search when the picked member turns
    // out to be gone.
    m_filtered = filtered;
    QString error;
    m_listed = DBGridEh1->loadQuery(shopDb(), kv::lookup::pickListSql(filtered, text),
                                    filtered ? kv::lookup::pickListBinds(text) : QVariantList(), &error);
    if (!m_listed)
        kv::client::showDatabaseError(this, error);
}

void TfrmMain_hyselect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimizing, and
    // must not run the search again.
    if (!event->spontaneous())
        FormShow();
}

void TfrmMain_hyselect::FormShow()
{
    const QSignalBlocker block(Edtsearch);
    // Text left from an earlier use filters the list at once; blank text or spaces only list every
    // member.
    search(!Edtsearch->text().trimmed().isEmpty());
    Edtsearch->setFocus();
}

// Runs a query at each change of the text, including changes made by code. It stays a filtered
// search even when the text has just been emptied.
void TfrmMain_hyselect::EdtsearchChange() { search(true); }

void TfrmMain_hyselect::BtnSaveClick()
{
    if (!m_listed || DBGridEh1->isEmpty()) {
        kv::info(this, QStringLiteral("没有会员信息，无法选择！"), QStringLiteral("提醒"));
        return;
    }
    TMainViews *v = m_target;
    if (!v)
        return;
    // The member as it is now: deleted at another till, it is not picked;
    // a failed read is shown as such.
    kv::lookup::MemberLabels l;
    QString error;
    // A false result has two meanings: with an error text the read failed and the list stays as it
    // is; without one the member no longer exists, so the list is read again to drop the row.
    if (!kv::lookup::readMemberLabels(shopDb(), DBGridEh1->currentText(QStringLiteral("hykh")), &l, &error)) {
        if (!error.isEmpty()) {
            kv::client::showDatabaseError(this, error);
            return;
        }
        kv::info(this, kv::lookup::kNoMemberText);
        search(m_filtered);
        return;
    }
    v->Edthykh->clear();
    // The state and card kinds as listed.
    l.hykh = DBGridEh1->currentText(QStringLiteral("hykh"));
    l.hyxm = DBGridEh1->currentText(QStringLiteral("hyxm"));
    l.zkk = DBGridEh1->currentText(QStringLiteral("zkk"));
    l.czk = DBGridEh1->currentText(QStringLiteral("czk"));
    l.jck = DBGridEh1->currentText(QStringLiteral("jck"));
    l.hyzt = DBGridEh1->currentText(QStringLiteral("hyzt"));
    // The labels must be written before the next steps, which work from them: the bill titles from
    // Lbljck, the two refusals from Lbldqrq and Lblhyzt, and loadBills() from Lblhykh. The expiry
    // date is not among the listed values copied above, so it is the one just read.
    v->showMemberLabels(l);
    v->setBillColumnsForCard();
    // A refused member must not stay beside another member's bills.
    if (kv::lookup::expiredFromDay(v->Lbldqrq->text())) {
        v->closeConsumptionLists();
        kv::warn(this, QStringLiteral("该会员已过期，不能再消费，请另外选取！"));
        return;
    }
    if (v->Lblhyzt->text() != QStringLiteral("可用")) {
        v->closeConsumptionLists();
        kv::warn(this, QStringLiteral("该会员卡不可用，不能消费，请另外选取！"));
        return;
    }
    v->loadBills();
    accept();
}

void TfrmMain_hyselect::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F5:
        // Returns without calling QDialog's handler, so Enter is a pick and nothing else.
        BtnSaveClick();
        return;
    case Qt::Key_F4:
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TfrmMain_hyselect::FormClose()
{
    DBGridEh1->clearSort();
    DBGridEh1->clear();
    m_listed = false;
}

// accept() and reject() both end here, so the list is dropped however the window closes. Edtsearch
// keeps its text for the next FormShow.
void TfrmMain_hyselect::done(int r)
{
    FormClose();
    QDialog::done(r);
}
