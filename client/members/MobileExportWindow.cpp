#include "client/members/MobileExportWindow.h"

#include "client/core/ColumnLimits.h"
#include "client/core/DbErrors.h"
#include "client/core/FormHelpers.h"
#include "client/members/MemberCommon.h"
#include "client/members/MobileExport.h"
#include "common/FileErrors.h"
#include "common/FileFilters.h"
#include "common/MessageBox.h"
#include "common/WaitCursor.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace kv::members;

namespace {
Tfrmhygl_exportmobile::FileChooser g_chooser;
}

void Tfrmhygl_exportmobile::setFileChooser(FileChooser chooser) { g_chooser = std::move(chooser); }

Tfrmhygl_exportmobile::Tfrmhygl_exportmobile(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmhygl_exportmobile"));
    setWindowTitle(QStringLiteral("导出会员手机号码到文本(TXT)文件"));
    auto *root = new QVBoxLayout(this);
    auto *items = new QGroupBox(QStringLiteral("导出项目"), this);
    auto *g = new QGridLayout(items);
    auto radio = [&](const char *text, const char *name) {
        auto *r = new QRadioButton(QString::fromUtf8(text), items);
        r->setObjectName(QLatin1String(name));
        return r;
    };
    Rad1 = radio("导出所有会员手机号码", "Rad1");
    Rad2 = radio("导出今天生日的会员手机号码", "Rad2");
    Rad3 = radio("导出没有积分的会员手机号码", "Rad3");
    Rad4 = radio("导出指定积分的会员手机号码", "Rad4");
    g->addWidget(Rad1, 0, 0, 1, 4);
    g->addWidget(Rad2, 1, 0, 1, 4);
    g->addWidget(Rad3, 2, 0, 1, 4);
    g->addWidget(Rad4, 3, 0);
    g->addWidget(new QLabel(QStringLiteral("积分："), items), 3, 1);
    Cmbjftj = new QComboBox(items);
    Cmbjftj->setObjectName(QStringLiteral("Cmbjftj"));
    Cmbjftj->addItem(QString());
    Cmbjftj->addItems(mobileComparisons());
    Cmbjftj->setCurrentIndex(-1);
    Cmbjftj->setMinimumWidth(60);
    g->addWidget(Cmbjftj, 3, 2);
    Edtvalue = new QLineEdit(items);
    Edtvalue->setObjectName(QStringLiteral("Edtvalue"));
    Edtvalue->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9,]*\\.?[0-9]*")),
                                                           Edtvalue));
    Edtvalue->setAlignment(Qt::AlignRight);
    Edtvalue->setText(QStringLiteral("0"));
    kv::client::selectAllOnClick(Edtvalue);
    g->addWidget(Edtvalue, 3, 3);
    root->addWidget(items);

    auto *fmt = new QGroupBox(QStringLiteral("导出格式"), this);
    auto *h = new QHBoxLayout(fmt);
    h->addWidget(new QLabel(QStringLiteral("导出格式："), fmt));
    CmbExporttype = new QComboBox(fmt);
    CmbExporttype->setObjectName(QStringLiteral("CmbExporttype"));
    CmbExporttype->addItems({QStringLiteral("用；分隔每个手机号码"), QStringLiteral("每个手机号码单独一行")});
    h->addWidget(CmbExporttype, 1);
    root->addWidget(fmt);
    Btnok = kv::client::enterButton(this, "确定(&O)", "Btnok");
    CancelBtn = kv::client::enterButton(this, "取消(&C)", "CancelBtn");
    root->addLayout(buttonRow({Btnok, CancelBtn}));
    connect(CancelBtn, &QPushButton::clicked, this, &Tfrmhygl_exportmobile::CancelBtnClick);
    connect(Btnok, &QPushButton::clicked, this, &Tfrmhygl_exportmobile::BtnokClick);
    FormShow();
}

void Tfrmhygl_exportmobile::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmhygl_exportmobile::FormShow()
{
    Rad1->setChecked(true);
    CmbExporttype->setCurrentIndex(0);
}

void Tfrmhygl_exportmobile::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tfrmhygl_exportmobile::BtnokClick()
{
    MobileFilter f;
    if (Rad2->isChecked())
        f.set = MobileSet::BirthdayToday;
    else if (Rad3->isChecked())
        f.set = MobileSet::NoPoints;
    else if (Rad4->isChecked()) {
        f.set = MobileSet::PointsCompare;
        f.comparison = Cmbjftj->currentText();
        if (!mobileComparisons().contains(f.comparison)) {
            kv::info(this, QStringLiteral("请选择积分筛选条件！"), QStringLiteral("提醒"));
            Cmbjftj->setFocus();
            return;
        }
        const QString v = Edtvalue->text().trimmed();
        const std::optional<kv::Money> points = v.isEmpty() ? kv::Money() : kv::Money::parse(v);
        // A number beyond what the program computes with is refused naming
        // the limit, never compared as 0.
        if (!points && kv::client::readFigure(v, kv::client::kDecimalFigure).outOfRange()) {
            kv::showMessage(this, kv::client::notMoneyText(v), QStringLiteral("提示"), kv::MsgIcon::Error);
            Edtvalue->setFocus();
            return;
        }
        f.points = points.value_or(kv::Money());
    }
    const QString chosen = g_chooser ? g_chooser(this)
                                     : QFileDialog::getSaveFileName(this, QString(), QString(),
                                                                    kv::filters::kText);
    if (chosen.isEmpty())
        return;
    QStringList numbers;
    QSqlError error;
    kv::WaitCursor wait;
    if (!mobileNumbers(database(), f, &numbers, &error)) {
        wait.restore();
        kv::client::showDatabaseError(this, error);
        return;
    }
    QString writeError;
    if (!kv::saveFile(mobileFileName(chosen), mobileFileBytes(numbers, CmbExporttype->currentIndex()), QString(),
                      &writeError)) {
        wait.restore();
        kv::error(this, writeError);
        return;
    }
    wait.restore();
    kv::info(this, QStringLiteral("会员手机号导出成功！"), QStringLiteral("提醒"));
    accept();
}
