#include "client/members/SettingsListWindows.h"

#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/share.h"
#include "client/members/MemberCommon.h"
#include "common/WaitCursor.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kv::members;

namespace {

QString utf8(const char *s) { return QString::fromUtf8(s); }

// The add mode flag of a list (set by the list window before its editor opens).
bool &addModeFlag(SettingsListKind kind)
{
    switch (kind) {
    case SettingsListKind::Occupation: return share::OccupationAddMode;
    case SettingsListKind::IdType: return share::IdTypeAddMode;
    default: return share::InterestAddMode;
    }
}

} // namespace

// --- list window ---------------------------------------------------------------------------

TSettingsListWindow::TSettingsListWindow(SettingsListKind kind, QWidget *parent)
    : QDialog(parent), m_list(settingsList(kind))
{
    setWindowTitle(utf8(m_list.listCaption));
    resize(420, 400);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto button = [&](const char *text, const char *name, void (TSettingsListWindow::*slot)()) {
        auto *b = new QToolButton(bar);
        b->setText(utf8(text));
        b->setObjectName(QLatin1String(name));
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    TBtnAdd = button("新增(&N)", "TBtnAdd", &TSettingsListWindow::TBtnAddClick);
    TBtnModify = button("修改(&M)", "TBtnModify", &TSettingsListWindow::TBtnModifyClick);
    TBtnDelete = button("删除(&D)", "TBtnDelete", &TSettingsListWindow::TBtnDeleteClick);
    TBtnExport = button("导出(&E)", "TBtnExport", &TSettingsListWindow::TBtnExportClick);
    TBtnClose = button("关闭(&X)", "TBtnClose", &TSettingsListWindow::TBtnCloseClick);
    root->addWidget(bar);
    DBGridEh1 = new kv::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    const QString column = QLatin1String(m_list.column);
    DBGridEh1->setColumns({{column, utf8(m_list.gridTitle), 200}, {QStringLiteral("pyjm"), QStringLiteral("拼音简码"), 130}});
    DBGridEh1->setKeyField(QStringLiteral("id"));
    DBGridEh1->setFooter(column, kv::FooterKind::CountText);
    DBGridEh1->setToolTip(utf8(m_list.gridHint));
    root->addWidget(DBGridEh1);
    connect(DBGridEh1, &kv::DataGrid::rowDoubleClicked, this, &TSettingsListWindow::DBGridEh1DblClick);
}

void TSettingsListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TSettingsListWindow::FormShow() { reload(); }

void TSettingsListWindow::reload()
{
    QString err;
    if (!DBGridEh1->loadQuery(database(), settingsListSql(m_list), {}, &err))
        kv::client::showDatabaseError(this, err);
}

void TSettingsListWindow::openEditor(bool add)
{
    addModeFlag(m_list.kind) = add;
    switch (m_list.kind) {
    case SettingsListKind::Occupation: {
        Tfrmhyzy_set_add w(this, add);
        w.exec();
        break;
    }
    case SettingsListKind::IdType: {
        Tfrmhyzjlx_set_add w(this, add);
        w.exec();
        break;
    }
    case SettingsListKind::Interest: {
        Tfrmhyxqah_set_add w(this, add);
        w.exec();
        break;
    }
    }
}

void TSettingsListWindow::TBtnAddClick() { openEditor(true); }

void TSettingsListWindow::TBtnModifyClick()
{
    if (DBGridEh1->isEmpty() || DBGridEh1->currentRow() < 0) {
        kv::info(this, utf8(m_list.nothingToModify));
        return;
    }
    openEditor(false);
}

void TSettingsListWindow::DBGridEh1DblClick(int row)
{
    if (row >= 0)
        TBtnModifyClick();
}

void TSettingsListWindow::TBtnDeleteClick()
{
    if (DBGridEh1->isEmpty() || DBGridEh1->currentRow() < 0) {
        kv::info(this, utf8(m_list.nothingToDelete));
        return;
    }
    const QString name = DBGridEh1->currentText(QLatin1String(m_list.column));
    if (!kv::ask(this, utf8(m_list.deleteQuestion).arg(name)))
        return;
    const kv::db::Outcome deleted =
        deleteListEntry(database(), m_list, DBGridEh1->currentValue(QStringLiteral("id")).toLongLong());
    // A refusal: deleted at another till since the list was read.
    if (!kv::client::showOutcome(this, deleted) && deleted.isFailed())
        return;
    reload();
}

void TSettingsListWindow::TBtnExportClick()
{
    kv::ExportGridToExcel(this, DBGridEh1, QStringLiteral("表格内没有要导出的") + utf8(m_list.exportNoun) + QStringLiteral("！"),
                          utf8(m_list.exportFile));
}

void TSettingsListWindow::FormClose()
{
    DBGridEh1->clearSort();
    DBGridEh1->clear();
}

void TSettingsListWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSettingsListWindow::done(int r)
{
    FormClose();
    QDialog::done(r);
}

// --- editor ----------------------------------------------------------------------------------

TSettingsListEditor::TSettingsListEditor(TSettingsListWindow *owner, bool addMode)
    : QDialog(owner), m_owner(owner), m_list(owner->list()), m_add(addMode)
{
    setWindowTitle(utf8(m_add ? m_list.addCaption : m_list.modifyCaption));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EdtName = new QLineEdit(this);
    EdtName->setObjectName(QLatin1String(m_list.nameEdit));
    kv::client::limitToColumn(EdtName, database(), QLatin1String(m_list.table), QLatin1String(m_list.column));
    Edtpyjm = new QLineEdit(this);
    Edtpyjm->setObjectName(QStringLiteral("Edtpyjm"));
    kv::client::limitToColumn(Edtpyjm, database(), QLatin1String(m_list.table), QStringLiteral("pyjm"));
    form->addRow(utf8(m_list.nameLabel), EdtName);
    form->addRow(QStringLiteral("拼音简码："), Edtpyjm);
    root->addLayout(form);
    BtnSave = kv::client::enterButton(this, "保存(&S)", "BtnSave");
    BtnExit = kv::client::enterButton(this, "退出(&X)", "BtnExit");
    root->addLayout(buttonRow({BtnSave, BtnExit}));
    for (QLineEdit *e : {EdtName, Edtpyjm}) {
        kv::client::selectAllOnClick(e);
        e->installEventFilter(this);
    }
    connect(EdtName, &QLineEdit::textChanged, this, &TSettingsListEditor::NameChange);
    connect(BtnSave, &QPushButton::clicked, this, &TSettingsListEditor::BtnSaveClick);
    connect(BtnExit, &QPushButton::clicked, this, &TSettingsListEditor::BtnExitClick);
    resize(320, sizeHint().height());
    FormShow();
}

void TSettingsListEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        EdtName->setFocus();
    }
}

void TSettingsListEditor::FormShow()
{
    if (m_add) {
        EdtName->clear();
        Edtpyjm->clear();
        return;
    }
    const kv::DataGrid *g = m_owner->DBGridEh1;
    m_id = g->currentValue(QStringLiteral("id")).toLongLong();
    // The stored initials, not freshly proposed ones.
    EdtName->setText(g->currentText(QLatin1String(m_list.column)));
    Edtpyjm->setText(g->currentText(QStringLiteral("pyjm")));
}

void TSettingsListEditor::NameChange() { Edtpyjm->setText(proposedInitials(EdtName->text())); }

void TSettingsListEditor::BtnSaveClick()
{
    if (!kv::client::savedTextsStorable(this))
        return;
    const QString name = EdtName->text().trimmed();
    if (name.isEmpty()) {
        kv::info(this, utf8(m_list.nameMissing));
        EdtName->setFocus();
        return;
    }
    if (name.contains(QLatin1Char('\''))) {
        kv::info(this, utf8(m_list.nameQuote));
        EdtName->setFocus();
        return;
    }
    kv::WaitCursor wait;
    const kv::db::Outcome saved = m_add ? addListEntry(database(), m_list, name, Edtpyjm->text())
                                        : modifyListEntry(database(), m_list, m_id, name, Edtpyjm->text());
    wait.restore();
    if (!kv::client::showOutcome(this, saved)) {
        // Refused with nothing to modify: deleted at another till since the
        // list was read (a duplicate name refuses with the focus on it).
        if (entryGone(m_list, saved)) {
            m_owner->reload();
            reject();
        }
        return;
    }
    m_owner->reload();
    if (!m_add) {
        accept();
        return;
    }
    EdtName->clear();
    Edtpyjm->clear();
    EdtName->setFocus();
}

bool TSettingsListEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (kv::client::isEnterKey(k)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

Tfrmhyzy_set::Tfrmhyzy_set(QWidget *parent) : TSettingsListWindow(SettingsListKind::Occupation, parent)
{
    setObjectName(QStringLiteral("frmhyzy_set"));
}
Tfrmhyzjlx_set::Tfrmhyzjlx_set(QWidget *parent) : TSettingsListWindow(SettingsListKind::IdType, parent)
{
    setObjectName(QStringLiteral("frmhyzjlx_set"));
}
Tfrmhyxqah_set::Tfrmhyxqah_set(QWidget *parent) : TSettingsListWindow(SettingsListKind::Interest, parent)
{
    setObjectName(QStringLiteral("frmhyxqah_set"));
}
