/*
 * Builds the member windows for the points history, the account summary and the enlarged photo.
 * The history grid and the summary labels are only laid out here, without data, and the grid is
 * emptied again whenever its window closes. Both photo windows share TPhotoViewer, which keeps the
 * unscaled picture and redraws it from there to fit the window. In each window Escape leads to
 * reject().
 */
#include "client/members/MemberInfoWindows.h"

#include "client/core/kit/excel/ExcelExport.h"
#include "client/core/kit/grid/DataGrid.h"
#include "client/core/kit/grid/GridPrint.h"
#include "client/members/MemberCommon.h"
#include "common/WholeFigures.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// --- points history ------------------------------------------------------------------

Tfrmhyjfinfo::Tfrmhyjfinfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmhyjfinfo"));
    setWindowTitle(QStringLiteral("会员积分变化情况查询"));
    // Replaces the dialog's default flags, so the window also gets minimise and maximise buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(900, 460);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Makes a text-only toolbar button and ties it to a slot of this window. The caption goes
    // through fromUtf8 because it holds Chinese text; the object name is plain ASCII.
    auto button = [&](const char *text, const char *name, void (Tfrmhyjfinfo::*slot)()) {
        auto *b = new QToolButton(bar);
        b->setText(QString::fromUtf8(text));
        b->setObjectName(QLatin1String(name));
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    TBtnExport = button("导出Excel(&E)", "TBtnExport", &Tfrmhyjfinfo::TBtnExportClick);
    TBtnPrint = button("打印(&P)", "TBtnPrint", &Tfrmhyjfinfo::TBtnPrintClick);
    TBtnClose = button("关闭(&X)", "TBtnClose", &Tfrmhyjfinfo::TBtnCloseClick);
    root->addWidget(bar);
    using K = kv::ColumnKind;
    DBGridEh1 = new kv::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // Must come before the width and footer calls below, which address the columns by these field
    // names.
    DBGridEh1->setColumns({{QStringLiteral("jfid"), QStringLiteral("时间"), 120},
                           {QStringLiteral("jflx"), QStringLiteral("积分类型"), 70},
                           {QStringLiteral("hykh"), QStringLiteral("会员卡号"), 80},
                           {QStringLiteral("hyxm"), QStringLiteral("会员姓名"), 76},
                           {QStringLiteral("zkk"), QStringLiteral("折扣卡类型"), 90},
                           {QStringLiteral("czk"), QStringLiteral("储值卡类型"), 90},
                           {QStringLiteral("jck"), QStringLiteral("计次卡类型"), 90},
                           {QStringLiteral("jf"), QStringLiteral("积分"), 70, K::Decimal},
                           {QStringLiteral("czy"), QStringLiteral("操作员"), 76},
                           {QStringLiteral("remark"), QStringLiteral("说明"), 300}});
    // Room for the whole time stamp in this font.
    DBGridEh1->setColumnWidth(QStringLiteral("jfid"),
                              qMax(120, fontMetrics().horizontalAdvance(QStringLiteral("2024-01-01 00:00:00")) + 14));
    // The footer row: a caption under the time, a count under the type and the total of the points
    // column.
    DBGridEh1->setFooter(QStringLiteral("jfid"), kv::FooterKind::Label, QStringLiteral("合计："));
    DBGridEh1->setFooter(QStringLiteral("jflx"), kv::FooterKind::Count);
    DBGridEh1->setFooter(QStringLiteral("jf"), kv::FooterKind::Sum);
    root->addWidget(DBGridEh1);
}

void Tfrmhyjfinfo::TBtnExportClick()
{
    // The texts are, in order, the notice for an empty grid, the name of the export and the
    // question asked before it.
    kv::ExportGridToExcel(this, DBGridEh1, QStringLiteral("表格内没有要导出的数据！"),
                          QStringLiteral("会员积分变化情况"),
                          QStringLiteral("确实要导出会员积分变化情况数据到EXCEL文件吗？"));
}

void Tfrmhyjfinfo::TBtnPrintClick()
{
    kv::previewGrid(this, DBGridEh1, QStringLiteral("会员积分变化情况一览表"),
                    QStringLiteral("表格内没有要打印的会员积分变化情况数据！"));
}

// Drops the sort order as well as the rows, so nothing of one member's history is left when the
// window is shown again.
void Tfrmhyjfinfo::FormClose()
{
    DBGridEh1->clearSort();
    DBGridEh1->clear();
}

void Tfrmhyjfinfo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// QDialog's accept() and reject() both end here, and closing by the title bar goes through
// reject(), so this one override covers every normal way out. The grid is emptied before the base
// class hides the window and emits finished(), so a handler of that signal finds no rows.
void Tfrmhyjfinfo::done(int r)
{
    FormClose();
    QDialog::done(r);
}

// --- account summary -----------------------------------------------------------------------

Tfrmhybillinfo::Tfrmhybillinfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmhybillinfo"));
    setWindowTitle(QStringLiteral("会员帐务信息"));
    auto *root = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    // Makes one value label. The static_cast is not checked at run time and holds only as long as
    // valueLabel() creates its labels as kv::ValueLabel.
    auto label = [this](const char *name, bool bold = true) {
        QLabel *l = kv::members::valueLabel(this, QLatin1String(name), bold);
        static_cast<kv::ValueLabel *>(l)->setRoom(130);
        return l;
    };
    // The labels must exist before addValueRows() below, which receives their pointers by value.
    // Sex and the three card types pass false and are not bold.
    Lblhykh = label("Lblhykh");
    Lblhyname = label("Lblhyname");
    Lblsex = label("Lblsex", false);
    Lblzkklx = label("Lblzkklx", false);
    Lblczklx = label("Lblczklx", false);
    Lbljcklx = label("Lbljcklx", false);
    Lblhyzt = label("Lblhyzt");
    Lblljczje = label("Lblljczje");
    Lblljczcs = label("Lblljczcs");
    Lblljxfje = label("Lblljxfje");
    Lblljxfcs = label("Lblljxfcs");
    Lblsycs = label("Lblsycs");
    Lblhyjf = label("Lblhyjf");
    Lblknye = label("Lblknye");
    Lblzhxfsj = label("Lblzhxfsj");
    kv::members::addValueRows(
        g, this,
        {{"会员卡号：", Lblhykh}, {"会员姓名：", Lblhyname}, {"性　　别：", Lblsex}, {"折扣卡类型：", Lblzkklx},
         {"储值卡类型：", Lblczklx}, {"计次卡类型：", Lbljcklx}, {"会员状态：", Lblhyzt}, {"累计充值：", Lblljczje},
         {"充值次数：", Lblljczcs}, {"累计消费：", Lblljxfje}, {"消费次数：", Lblljxfcs}, {"剩余次数：", Lblsycs},
         {"会员积分：", Lblhyjf}, {"卡内余额：", Lblknye}, {"最后消费：", Lblzhxfsj}});
    root->addLayout(g);
    Btnexit = new QPushButton(QStringLiteral("退    出(&X)"), this);
    Btnexit->setObjectName(QStringLiteral("Btnexit"));
    auto *h = new QHBoxLayout;
    // Equal stretches on both sides keep the button centred.
    h->addStretch(1);
    h->addWidget(Btnexit);
    h->addStretch(1);
    root->addLayout(h);
    connect(Btnexit, &QPushButton::clicked, this, &Tfrmhybillinfo::BtnexitClick);
}

void Tfrmhybillinfo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- photo viewers -------------------------------------------------------------------------

TPhotoViewer::TPhotoViewer(QWidget *parent, const QSize &clientSize, bool resizable) : QDialog(parent)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    // A QLabel otherwise asks for at least the size of its pixmap, and the window could then not
    // be made smaller than the picture last drawn.
    Image1->setMinimumSize(1, 1);
    // QLabel has no clicked signal, so clicks on the picture are caught in eventFilter().
    Image1->installEventFilter(this);
    lay->addWidget(Image1);
    if (resizable) {
        resize(clientSize);
    } else {
        // The flags leave out the maximise button, in keeping with the fixed size.
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        setFixedSize(clientSize);
    }
}

// Keeps the picture at full size; may be called before or after the window is shown. A null
// picture leaves Image1 as it is.
void TPhotoViewer::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    rescale();
}

// Scales from m_picture, never from the pixmap on display, so repeated resizing does not wear the
// image down. A picture of 800 x 600 in a label of 611 x 462 is drawn at 611 x 458, the width
// being the tighter limit.
void TPhotoViewer::rescale()
{
    if (m_picture.isNull())
        return;
    // Enlarged or reduced to fit, in proportion.
    Image1->setPixmap(m_picture.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TPhotoViewer::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The opener may have put the picture straight into Image1.
    if (m_picture.isNull()) {
        // Taken over only while m_picture is null, so a picture given through setPicture() comes
        // first. One taken over here stays until setPicture() replaces it.
        const QPixmap p = Image1->pixmap();
        if (!p.isNull())
            m_picture = p;
    }
    // Needed for a picture just taken over: the resize before the window appeared found m_picture
    // null and drew nothing.
    rescale();
}

// Image1 follows the window through the layout, so the picture is fitted anew at each change of
// size.
void TPhotoViewer::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    rescale();
}

void TPhotoViewer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The event type is tested before the cast, since only a mouse event may be read as one. Returning
// true ends the left-button release here; all else goes on to QDialog.
bool TPhotoViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Image1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The viewer whose window can be resized; the size given is only its starting size.
Tfrmviewphoto::Tfrmviewphoto(QWidget *parent) : TPhotoViewer(parent, QSize(611, 462), true)
{
    setObjectName(QStringLiteral("frmviewphoto"));
    setWindowTitle(QStringLiteral("查看大图"));
}

// The viewer with a fixed window, so its picture is fitted to one size.
Tfrmviewmemberphoto::Tfrmviewmemberphoto(QWidget *parent) : TPhotoViewer(parent, QSize(578, 402), false)
{
    setObjectName(QStringLiteral("frmviewmemberphoto"));
    setWindowTitle(QStringLiteral("会员照片大图"));
}
