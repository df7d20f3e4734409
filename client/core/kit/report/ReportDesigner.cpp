/*
 * Lets the user edit a report template on screen: a canvas draws the bands and their objects, and
 * a dialog around it holds the toolbar and the property fields. Canvas and dialog work on one
 * TemplateEditor, which the dialog owns and the canvas reaches by pointer. Mouse and key input on
 * the canvas changes the template and emits signals, from which the dialog reloads its fields;
 * edits in the fields go back through the apply methods, with m_loading breaking the circle. The
 * selection lives in the canvas as an object name plus a band index, so after a template is
 * swapped or a band removed it has to be reset before the fields are loaded.
 */
#include "client/core/kit/report/ReportDesigner.h"

#include "client/core/kit/report/Report.h"
#include "client/core/kit/report/ReportPrint.h"
#include "common/FileFilters.h"
#include "common/MessageBox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::report {

namespace {

constexpr int kHandle = 6; // resize handle, pixels

// `scale` is canvas pixels per millimetre. At 3 pixels per mm a 10 pt font is 10 * 25.4 / 72 =
// 3.53 mm, or 10.58 pixels, rounded to 11. Sizes below 6 pixels are raised to 6.
QFont designFont(const ReportObject &o, double scale)
{
    QFont f(o.fontFamily);
    // Points to canvas pixels: 1 pt = 25.4/72 mm.
    f.setPixelSize(qMax(6, qRound(o.fontSize * 25.4 / 72.0 * scale)));
    f.setBold(o.bold);
    f.setItalic(o.italic);
    return f;
}

} // namespace

// ---- canvas ---------------------------------------------------------------

DesignCanvas::DesignCanvas(TemplateEditor *editor, QWidget *parent) : QWidget(parent), m_editor(editor)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is down, and the cursor hints in
    // mouseMoveEvent() would not show.
    setMouseTracking(true);
    // The background colour set in the palette below is painted only with this on.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE8, 0xE8, 0xE8));
    setPalette(pal);
}

// Adds up the bands with the same margin, strip, rounding and gap as bandTop(). The two must
// change together, or the lowest bands fall outside the canvas.
QSize DesignCanvas::sizeHint() const
{
    const Template &t = m_editor->tmpl();
    const double contentW = t.page.width - t.page.left - t.page.right;
    int h = 12;
    for (const Band &b : t.bands)
        h += m_strip + qRound(b.height * m_scale) + 6;
    return QSize(m_left + qRound(contentW * m_scale) + 24, h + 24);
}

// To be called after a change to the number or height of bands. The scroll area does not resize
// its widget, so the canvas sets its own size here; it grows to fit the template but keeps its
// present size when less is needed.
void DesignCanvas::refresh()
{
    setMinimumSize(sizeHint());
    resize(qMax(width(), sizeHint().width()), qMax(height(), sizeHint().height()));
    update();
}

// Returns the y of a band's white area, just below its caption strip. With a strip of 18 pixels
// and a first band 30 pixels high, band 0 starts at 12 + 18 = 30 and band 1 at 12 + (18 + 30 + 6)
// + 18 = 84. Heights are rounded band by band, as paintEvent() does, so that drawing and hit tests
// agree.
int DesignCanvas::bandTop(int band) const
{
    const Template &t = m_editor->tmpl();
    int y = 12;
    for (int i = 0; i < band && i < t.bands.size(); ++i)
        y += m_strip + qRound(t.bands.at(i).height * m_scale) + 6;
    return y + m_strip;
}

// A band's span here takes in its caption strip and the 6 pixel gap below it, so neighbouring
// spans meet without holes. The result is -1 only above the first strip or below the last gap; x
// plays no part.
int DesignCanvas::bandAt(int y) const
{
    const Template &t = m_editor->tmpl();
    for (int i = 0; i < t.bands.size(); ++i) {
        const int top = bandTop(i) - m_strip;
        const int bottom = bandTop(i) + qRound(t.bands.at(i).height * m_scale) + 6;
        if (y >= top && y < bottom)
            return i;
    }
    return -1;
}

// Turns an object's millimetres, measured from the top left of its band, into canvas pixels.
// Painting, hit tests and the resize handle all use this rectangle.
QRectF DesignCanvas::objectRect(int band, const ReportObject &o) const
{
    QRectF r(m_left + o.x * m_scale, bandTop(band) + o.y * m_scale, o.w * m_scale, o.h * m_scale);
    // A line may run up or to the left, with a negative height or width, so the rectangle is put
    // in order first. A level line has height 0 and becomes 4 pixels high.
    if (o.kind == ObjectKind::Line) // give lines a grabbable thickness
        r = r.normalized().adjusted(0, -2, 0, 2);
    return r;
}

// Searches from the last object to the first, the reverse of the drawing order, so that of
// overlapping objects the one on top is found. Two pixels of slack are allowed on each side. On
// false, the outputs are left as they were.
bool DesignCanvas::hitObject(const QPoint &pos, int *band, int *object) const
{
    const Template &t = m_editor->tmpl();
    for (int b = t.bands.size() - 1; b >= 0; --b)
        for (int o = t.bands.at(b).objects.size() - 1; o >= 0; --o)
            if (objectRect(b, t.bands.at(b).objects.at(o)).adjusted(-2, -2, 2, 2).contains(pos)) {
                *band = b;
                *object = o;
                return true;
            }
    return false;
}

// An empty or unknown name clears the object but keeps the band index, so the band's own
// properties are shown next. The signal is emitted even when nothing has changed.
void DesignCanvas::selectObject(const QString &name)
{
    int b = -1;
    if (!name.isEmpty() && m_editor->tmpl().locate(name, &b, nullptr)) {
        // Stores the name as the template spells it, because paintEvent() compares names exactly
        // to find the selected object.
        m_object = m_editor->tmpl().findObject(name)->name;
        m_band = b;
    } else {
        m_object.clear();
    }
    update();
    Q_EMIT selectionChanged();
}

// Selecting a band also drops the selected object. An index outside the template, such as -1,
// selects nothing.
void DesignCanvas::selectBand(int band)
{
    m_object.clear();
    m_band = band >= 0 && band < m_editor->tmpl().bands.size() ? band : -1;
    update();
    Q_EMIT selectionChanged();
}

void DesignCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const Template &t = m_editor->tmpl();
    const double contentW = (t.page.width - t.page.left - t.page.right) * m_scale;
    for (int b = 0; b < t.bands.size(); ++b) {
        const Band &band = t.bands.at(b);
        const int top = bandTop(b);
        const int h = qRound(band.height * m_scale);
        // caption strip
        QRect strip(m_left, top - m_strip, qRound(contentW), m_strip);
        // An object's selection also sets m_band, so the strip is highlighted only while no object
        // is selected.
        p.fillRect(strip, b == m_band && m_object.isEmpty() ? QColor(0x9C, 0xC3, 0xE6) : QColor(0xC8, 0xD4, 0xE0));
        p.setPen(QColor(0x30, 0x30, 0x30));
        QString caption = bandTypeCaption(band.type) + QStringLiteral("：") + band.name;
        if (!band.dataset.isEmpty())
            caption += QStringLiteral("（") + band.dataset + QStringLiteral("）");
        p.drawText(strip.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, caption);
        // band area with a light grid every 5 mm
        QRect area(m_left, top, qRound(contentW), h);
        p.fillRect(area, Qt::white);
        p.setPen(QColor(0xEE, 0xEE, 0xEE));
        // contentW is already in pixels, while gx counts millimetres. For a content width of 190
        // mm the lines stand at 5, 10 and so on to 185; the one at 190 would fall on the border
        // and is left out.
        for (double gx = 5; gx * m_scale < contentW; gx += 5)
            p.drawLine(QPointF(m_left + gx * m_scale, top), QPointF(m_left + gx * m_scale, top + h));
        p.setPen(QColor(0x90, 0x90, 0x90));
        p.drawRect(area.adjusted(0, 0, -1, -1));
        // objects
        p.save();
        // Cuts off objects that reach past their band. The extra pixel keeps lines lying exactly
        // on the right or lower edge visible, and the restore() after the loop lifts the clip
        // before the next band's strip is drawn.
        p.setClipRect(area.adjusted(0, 0, 1, 1));
        for (const ReportObject &o : band.objects) {
            const QRectF r = objectRect(b, o);
            const bool selected = o.name == m_object;
            QPen pen(Qt::black);
            // Thin frames would vanish at canvas scale, so a pen is at least one pixel wide.
            pen.setWidthF(qMax(1.0, o.frameWidth * m_scale));
            if (o.dashed)
                pen.setStyle(Qt::DashLine);
            switch (o.kind) {
            case ObjectKind::Line: {
                p.setPen(pen);
                // Drawn from the object's own ends and not from r, which has been put in order and
                // thickened for grabbing and so no longer tells which way the line slopes.
                p.drawLine(QPointF(m_left + o.x * m_scale, top + o.y * m_scale),
                           QPointF(m_left + (o.x + o.w) * m_scale, top + (o.y + o.h) * m_scale));
                break;
            }
            case ObjectKind::Rect:
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
                break;
            case ObjectKind::Text: {
                // The dotted outline only shows the object's extent on the canvas. The real frame
                // is drawn over it, side by side, from the letters L, T, R and B in `frame`.
                p.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1, Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
                if (!o.frame.isEmpty()) {
                    p.setPen(pen);
                    if (o.frame.contains(QLatin1Char('L')))
                        p.drawLine(r.topLeft(), r.bottomLeft());
                    if (o.frame.contains(QLatin1Char('T')))
                        p.drawLine(r.topLeft(), r.topRight());
                    if (o.frame.contains(QLatin1Char('R')))
                        p.drawLine(r.topRight(), r.bottomRight());
                    if (o.frame.contains(QLatin1Char('B')))
                        p.drawLine(r.bottomLeft(), r.bottomRight());
                }
                // An object without text shows its name in a pale colour instead, so that it can
                // still be seen and picked.
                p.setPen(o.text.isEmpty() ? QColor(0x99, 0x99, 0xCC) : QColor(Qt::black));
                p.setFont(designFont(o, m_scale));
                int flags = o.align == HAlign::Center ? Qt::AlignHCenter
                            : o.align == HAlign::Right ? Qt::AlignRight
                                                       : Qt::AlignLeft;
                flags |= o.valign == VAlign::Top ? Qt::AlignTop
                         : o.valign == VAlign::Bottom ? Qt::AlignBottom
                                                      : Qt::AlignVCenter;
                if (o.wordWrap)
                    flags |= Qt::TextWordWrap;
                p.drawText(r.adjusted(2, 0, -2, 0), flags, o.text.isEmpty() ? o.name : o.text);
                break;
            }
            }
            if (selected) {
                p.setPen(QPen(QColor(0x00, 0x60, 0xD0), 1, Qt::DashLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r.adjusted(-1, -1, 1, 1));
                p.fillRect(QRectF(r.right() - kHandle / 2.0, r.bottom() - kHandle / 2.0, kHandle, kHandle),
                           QColor(0x00, 0x60, 0xD0));
            }
        }
        p.restore();
    }
}

void DesignCanvas::mousePressEvent(QMouseEvent *event)
{
    // By now the property fields have lost the focus, so an edit pending in one of them has fired
    // editingFinished and been applied to the object still selected. This must come before the
    // selection changes below.
    setFocus();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    m_pressPos = pos;
    m_drag = Drag::None;
    int b = -1, o = -1;
    if (hitObject(pos, &b, &o)) {
        const ReportObject &obj = m_editor->tmpl().bands.at(b).objects.at(o);
        // obj refers into the template and is read again after the signal this emits. That holds
        // as long as the connected slot leaves the template alone, which m_loading ensures in
        // loadProperties().
        selectObject(obj.name);
        const QRectF r = objectRect(b, obj);
        // The grab area is a square of 2 * kHandle around the lower right corner, twice as wide as
        // the one drawn. Outside the object only 2 pixels of it work, since hitObject() has to
        // succeed first.
        const bool onHandle = QRectF(r.right() - kHandle, r.bottom() - kHandle, 2 * kHandle, 2 * kHandle).contains(pos);
        m_drag = onHandle ? Drag::Resize : Drag::Move;
        // Drags are worked out from this starting geometry plus the whole distance from the press
        // point, so rounding does not build up from one move event to the next.
        m_startGeom = QRectF(obj.x, obj.y, obj.w, obj.h);
        return;
    }
    const int band = bandAt(pos.y());
    selectBand(band);
    if (band >= 0) {
        const int bottom = bandTop(band) + qRound(m_editor->tmpl().bands.at(band).height * m_scale);
        // The lower edge can be grabbed 4 pixels to either side. That stays within the 6 pixel gap
        // which bandAt() counts to this band, so the band found is the one whose edge is dragged.
        if (qAbs(pos.y() - bottom) <= 4) {
            m_drag = Drag::BandHeight;
            m_startBandHeight = m_editor->tmpl().bands.at(band).height;
        }
    }
}

void DesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // With no drag running, the cursor shows what a press here would start. The tests must match
    // those in mousePressEvent().
    if (!(event->buttons() & Qt::LeftButton) || m_drag == Drag::None) {
        // Cursor hints.
        int b = -1, o = -1;
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (hitObject(pos, &b, &o)) {
            const QRectF r = objectRect(b, m_editor->tmpl().bands.at(b).objects.at(o));
            shape = QRectF(r.right() - kHandle, r.bottom() - kHandle, 2 * kHandle, 2 * kHandle).contains(pos)
                        ? Qt::SizeFDiagCursor
                        : Qt::SizeAllCursor;
        } else {
            const int band = bandAt(pos.y());
            if (band >= 0) {
                const int bottom = bandTop(band) + qRound(m_editor->tmpl().bands.at(band).height * m_scale);
                if (qAbs(pos.y() - bottom) <= 4)
                    shape = Qt::SizeVerCursor;
            }
        }
        setCursor(shape);
        return;
    }
    // Pixels to millimetres: at 3 pixels per mm, a pointer 30 pixels from the press point gives 10
    // mm.
    const double dx = (pos.x() - m_pressPos.x()) / m_scale;
    const double dy = (pos.y() - m_pressPos.y()) / m_scale;
    switch (m_drag) {
    case Drag::Move:
        m_editor->moveObject(m_object, m_startGeom.x() + dx, m_startGeom.y() + dy);
        break;
    case Drag::Resize:
        m_editor->resizeObject(m_object, m_startGeom.width() + dx, m_startGeom.height() + dy);
        break;
    case Drag::BandHeight:
        m_editor->setBandHeight(m_band, m_startBandHeight + dy);
        // A new height shifts the bands below and the size of the whole canvas, so a repaint alone
        // is not enough.
        refresh();
        break;
    case Drag::None:
        break;
    }
    update();
    // Sent on each step of a drag, so the dialog's fields and the modified mark follow the mouse.
    Q_EMIT templateChanged();
}

// During a move the object stays in its band, with its y counted from there. Only on release is it
// handed to the band under the pointer, if that is another one.
void DesignCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_drag == Drag::Move && !m_object.isEmpty()) {
        // Dropped into another band: the object moves there.
        const QPoint pos = event->position().toPoint();
        const int target = bandAt(pos.y());
        int from = -1;
        m_editor->tmpl().locate(m_object, &from, nullptr);
        if (target >= 0 && target != from) {
            const ReportObject *o = m_editor->tmpl().findObject(m_object);
            const double dx = (pos.x() - m_pressPos.x()) / m_scale;
            // The millimetres between the object's top and the pointer at the press, kept so that
            // the object does not jump. At 3 pixels per mm, with the old band at 30, a press at 66
            // is 12 mm down; for an object at y 10 the offset is 2. Dropped at 120 in a band
            // starting at 84, it gets y = 12 - 2 = 10.
            const double grabOffset = (m_pressPos.y() - bandTop(from)) / m_scale - m_startGeom.y();
            const double y = (pos.y() - bandTop(target)) / m_scale - grabOffset;
            m_editor->moveObjectToBand(o->name, target, m_startGeom.x() + dx, y);
            // The object stays selected, so the band index has to follow it; targetBand() and the
            // delete button read it.
            m_band = target;
            update();
            Q_EMIT templateChanged();
            Q_EMIT selectionChanged();
        }
    }
    m_drag = Drag::None;
}

// Qt sends this in place of the second press, so no new drag starts. The object is selected first,
// which loads its text into the field that the signal then focuses.
void DesignCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    int b = -1, o = -1;
    if (hitObject(event->position().toPoint(), &b, &o)) {
        selectObject(m_editor->tmpl().bands.at(b).objects.at(o).name);
        Q_EMIT editTextRequested();
    }
}

// Arrow keys move the selected object by 1 mm, or 0.1 mm with Ctrl; with Shift they change its
// width and height instead.
void DesignCanvas::keyPressEvent(QKeyEvent *event)
{
    const ReportObject *o = m_object.isEmpty() ? nullptr : m_editor->tmpl().findObject(m_object);
    if (o) {
        const double step = (event->modifiers() & Qt::ControlModifier) ? 0.1 : 1.0;
        const bool resize = event->modifiers() & Qt::ShiftModifier;
        double dx = 0, dy = 0;
        switch (event->key()) {
        case Qt::Key_Left: dx = -step; break;
        case Qt::Key_Right: dx = step; break;
        case Qt::Key_Up: dy = -step; break;
        case Qt::Key_Down: dy = step; break;
        default: break;
        }
        if (dx != 0 || dy != 0) {
            if (resize)
                m_editor->resizeObject(m_object, o->w + dx, o->h + dy);
            else
                m_editor->moveObject(m_object, o->x + dx, o->y + dy);
            update();
            Q_EMIT templateChanged();
            return;
        }
    }
    // Keys not used here go on to the parent widgets, so that Escape, for example, still reaches
    // the dialog.
    QWidget::keyPressEvent(event);
}

// ---- designer window ------------------------------------------------------

ReportDesigner::ReportDesigner(QWidget *parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1000, 700);

    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    auto button = [bar, barLayout](const QString &text) {
        auto *b = new QToolButton(bar);
        b->setText(text);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        barLayout->addWidget(b);
        return b;
    };
    auto *open = button(QStringLiteral("打开(&O)"));
    auto *save = button(QStringLiteral("保存(&S)"));
    auto *saveAs = button(QStringLiteral("另存为(&A)"));
    barLayout->addSpacing(10);
    auto *addText = button(QStringLiteral("添加文本(&T)"));
    auto *addLine = button(QStringLiteral("添加线条(&L)"));
    auto *addRect = button(QStringLiteral("添加方框(&R)"));
    auto *addBand = button(QStringLiteral("添加栏(&B)"));
    auto *del = button(QStringLiteral("删除(&D)"));
    barLayout->addSpacing(10);
    auto *font = button(QStringLiteral("字体(&F)"));
    auto *preview = button(QStringLiteral("预览(&V)"));
    barLayout->addStretch(1);
    auto *close = button(QStringLiteral("关闭(&X)"));

    auto *bandMenu = new QMenu(addBand);
    // The type is copied into each lambda, because the action runs long after the loop variable is
    // gone.
    for (BandType t : {BandType::ReportTitle, BandType::PageHeader, BandType::MasterData, BandType::MasterFooter,
                       BandType::ReportSummary, BandType::PageFooter})
        bandMenu->addAction(bandTypeCaption(t), this, [this, t] { AddBand(t); });
    addBand->setMenu(bandMenu);
    // A click opens the menu at once, which is why this button has no clicked connection below.
    addBand->setPopupMode(QToolButton::InstantPopup);

    // The canvas keeps this pointer for its whole life. setTemplate() therefore assigns a new
    // value to m_editor and leaves the object in place.
    m_canvas = new DesignCanvas(&m_editor);
    m_scroll = new QScrollArea;
    m_scroll->setWidget(m_canvas);
    m_scroll->setWidgetResizable(false);
    m_scroll->setBackgroundRole(QPalette::Mid);

    // Properties: one page for objects, one for bands, one when nothing is selected.
    m_props = new QStackedWidget;
    auto *none = new QLabel(QStringLiteral("单击对象或栏以编辑其属性。"));
    none->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    none->setWordWrap(true);
    // loadProperties() chooses pages by index: 0 is this hint, 1 the object page, 2 the band page.
    // The order of the addWidget() calls has to stay so.
    m_props->addWidget(none);

    auto *objPage = new QWidget;
    auto *objForm = new QFormLayout(objPage);
    m_name = new QLineEdit;
    m_text = new QPlainTextEdit;
    m_text->setFixedHeight(90);
    auto spin = [] {
        auto *s = new QDoubleSpinBox;
        s->setRange(0, 2000);
        s->setDecimals(1);
        s->setSingleStep(0.5);
        s->setSuffix(QStringLiteral(" mm"));
        return s;
    };
    m_x = spin();
    m_y = spin();
    m_w = spin();
    m_h = spin();
    m_fontLabel = new QLabel;
    auto *fontBtn = new QPushButton(QStringLiteral("字体..."));
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(m_fontLabel, 1);
    fontRow->addWidget(fontBtn);
    m_align = new QComboBox;
    // The order must match the values of HAlign, as the index is cast to and from it: 0 left, 1
    // centre, 2 right.
    m_align->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    m_frame = new QLineEdit;
    m_frame->setPlaceholderText(QStringLiteral("LTRB"));
    m_format = new QLineEdit;
    m_format->setPlaceholderText(QStringLiteral("0.00"));
    m_wrap = new QCheckBox(QStringLiteral("自动换行"));
    objForm->addRow(QStringLiteral("名称："), m_name);
    objForm->addRow(QStringLiteral("文本："), m_text);
    objForm->addRow(QStringLiteral("左："), m_x);
    objForm->addRow(QStringLiteral("上："), m_y);
    objForm->addRow(QStringLiteral("宽："), m_w);
    objForm->addRow(QStringLiteral("高："), m_h);
    objForm->addRow(QStringLiteral("字体："), fontRow);
    objForm->addRow(QStringLiteral("对齐："), m_align);
    objForm->addRow(QStringLiteral("边框："), m_frame);
    objForm->addRow(QStringLiteral("格式："), m_format);
    objForm->addRow(QString(), m_wrap);
    m_props->addWidget(objPage);

    auto *bandPage = new QWidget;
    auto *bandForm = new QFormLayout(bandPage);
    m_bandType = new QLabel;
    m_bandHeight = spin();
    m_bandDataset = new QLineEdit;
    bandForm->addRow(QStringLiteral("栏："), m_bandType);
    bandForm->addRow(QStringLiteral("高度："), m_bandHeight);
    bandForm->addRow(QStringLiteral("数据集："), m_bandDataset);
    m_props->addWidget(bandPage);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_scroll);
    splitter->addWidget(m_props);
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({720, 280});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);

    connect(open, &QToolButton::clicked, this, &ReportDesigner::BtnOpenClick);
    connect(save, &QToolButton::clicked, this, &ReportDesigner::BtnSaveClick);
    connect(saveAs, &QToolButton::clicked, this, &ReportDesigner::BtnSaveAsClick);
    connect(addText, &QToolButton::clicked, this, &ReportDesigner::BtnAddTextClick);
    connect(addLine, &QToolButton::clicked, this, &ReportDesigner::BtnAddLineClick);
    connect(addRect, &QToolButton::clicked, this, &ReportDesigner::BtnAddRectClick);
    connect(del, &QToolButton::clicked, this, &ReportDesigner::BtnDeleteClick);
    connect(font, &QToolButton::clicked, this, &ReportDesigner::BtnFontClick);
    connect(fontBtn, &QPushButton::clicked, this, &ReportDesigner::BtnFontClick);
    connect(preview, &QToolButton::clicked, this, &ReportDesigner::BtnPreviewClick);
    connect(close, &QToolButton::clicked, this, &ReportDesigner::reject);

    connect(m_canvas, &DesignCanvas::selectionChanged, this, &ReportDesigner::loadProperties);
    connect(m_canvas, &DesignCanvas::templateChanged, this, [this] {
        loadProperties();
        updateCaption();
    });
    // The fields already hold the clicked object's values here. For a line or box the text field
    // is disabled and takes no focus.
    connect(m_canvas, &DesignCanvas::editTextRequested, this, [this] {
        m_text->setFocus();
        m_text->selectAll();
    });
    // The signals below also fire when loadProperties() fills the fields; m_loading makes the
    // apply methods return at once then. The line edits report only when editing is finished, so a
    // half-typed name is not tried as a new one.
    auto objChanged = [this] { applyObjectProperties(); };
    connect(m_name, &QLineEdit::editingFinished, this, objChanged);
    connect(m_text, &QPlainTextEdit::textChanged, this, objChanged);
    for (QDoubleSpinBox *s : {m_x, m_y, m_w, m_h})
        connect(s, &QDoubleSpinBox::valueChanged, this, objChanged);
    connect(m_align, &QComboBox::currentIndexChanged, this, objChanged);
    connect(m_frame, &QLineEdit::editingFinished, this, objChanged);
    connect(m_format, &QLineEdit::editingFinished, this, objChanged);
    connect(m_wrap, &QCheckBox::toggled, this, objChanged);
    auto bandChanged = [this] { applyBandProperties(); };
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, bandChanged);
    connect(m_bandDataset, &QLineEdit::editingFinished, this, bandChanged);

    updateCaption();
}

void ReportDesigner::setTemplate(const Template &t, const QString &path)
{
    m_editor = TemplateEditor(t, path);
    // The selection is dropped straight after the swap: a band index or object name from the
    // former template need not exist in this one, and loadProperties() uses the index unchecked
    // against the band count.
    m_canvas->selectBand(-1);
    m_canvas->refresh();
    loadProperties();
    updateCaption();
}

void ReportDesigner::updateCaption()
{
    const QString file = m_editor.filePath().isEmpty() ? QStringLiteral("（未命名）")
                                                       : QFileInfo(m_editor.filePath()).fileName();
    setWindowTitle(QStringLiteral("报表设计 - ") + file + (m_editor.isModified() ? QStringLiteral(" *") : QString()));
}

// The band that receives a new object: the selected one, which is also the band of a selected
// object, else the first. It is -1 only when the template has no bands.
int ReportDesigner::targetBand() const
{
    int band = m_canvas->selectedBand();
    if (band < 0 && !m_editor.tmpl().bands.isEmpty())
        band = 0;
    return band;
}

void ReportDesigner::loadProperties()
{
    // Each setter below can emit a change signal. Without this flag, setting the new object's x
    // would write it back together with the y, width and height still shown for the previous
    // object.
    m_loading = true;
    const QString name = m_canvas->selectedObject();
    const ReportObject *o = name.isEmpty() ? nullptr : m_editor.tmpl().findObject(name);
    // The object is tested before the band, because a selected object has a band index as well.
    if (o) {
        m_props->setCurrentIndex(1);
        m_name->setText(o->name);
        // Setting the text again would throw the cursor back to the start and clear the undo
        // history, so it is done only when the text differs.
        if (m_text->toPlainText() != o->text)
            m_text->setPlainText(o->text);
        m_text->setEnabled(o->kind == ObjectKind::Text);
        m_x->setValue(o->x);
        m_y->setValue(o->y);
        m_w->setValue(o->w);
        m_h->setValue(o->h);
        QString f = o->fontFamily + QStringLiteral(" ") + QString::number(o->fontSize) + QStringLiteral("pt");
        if (o->bold)
            f += QStringLiteral(" 粗体");
        if (o->italic)
            f += QStringLiteral(" 斜体");
        m_fontLabel->setText(o->kind == ObjectKind::Text ? f : QString());
        m_align->setCurrentIndex(int(o->align));
        m_frame->setText(o->frame);
        m_format->setText(o->format);
        m_wrap->setChecked(o->wordWrap);
    } else if (m_canvas->selectedBand() >= 0) {
        const Band &b = m_editor.tmpl().bands.at(m_canvas->selectedBand());
        m_props->setCurrentIndex(2);
        m_bandType->setText(bandTypeCaption(b.type) + QStringLiteral("（") + b.name + QStringLiteral("）"));
        m_bandHeight->setValue(b.height);
        m_bandDataset->setText(b.dataset);
        m_bandDataset->setEnabled(b.type == BandType::MasterData);
    } else {
        m_props->setCurrentIndex(0);
    }
    m_loading = false;
}

void ReportDesigner::applyObjectProperties()
{
    if (m_loading)
        return;
    const QString name = m_canvas->selectedObject();
    const ReportObject *o = name.isEmpty() ? nullptr : m_editor.tmpl().findObject(name);
    if (!o)
        return;
    // Starts from a copy, so that what the form does not show, such as the font, vertical
    // alignment and line width, is kept.
    ReportObject v = *o;
    if (v.kind == ObjectKind::Text)
        v.text = m_text->toPlainText();
    v.x = m_x->value();
    v.y = m_y->value();
    v.w = m_w->value();
    v.h = m_h->value();
    // A combo box without a choice gives -1, which becomes left alignment.
    v.align = HAlign(qBound(0, m_align->currentIndex(), 2));
    QString frame;
    // Keeps each of the four letters once, in the order typed: "tlxt" becomes "TLXT", X is dropped
    // and the second T skipped, leaving "TL".
    for (QChar c : m_frame->text().toUpper())
        if (QStringLiteral("LTRB").contains(c) && !frame.contains(c))
            frame += c;
    v.frame = frame;
    v.format = m_format->text().trimmed();
    v.wordWrap = m_wrap->isChecked();
    // Applied under the old name, with the renaming last, so a refused name does not hold back the
    // other changes.
    m_editor.updateObject(name, v);
    QString newName = m_name->text().trimmed();
    if (newName != name) {
        // The canvas holds its selection by name and must be given the new one, or it would look
        // for an object that no longer exists. When the renaming is refused, the field returns to
        // the old name.
        if (m_editor.renameObject(name, newName))
            m_canvas->selectObject(newName);
        else
            m_name->setText(name);
    }
    m_canvas->update();
    updateCaption();
}

void ReportDesigner::applyBandProperties()
{
    if (m_loading)
        return;
    const int band = m_canvas->selectedBand();
    // A band index is also set while an object is selected; the band fields then hold nothing that
    // belongs to the selection.
    if (band < 0 || !m_canvas->selectedObject().isEmpty())
        return;
    m_editor.setBandHeight(band, m_bandHeight->value());
    m_editor.setBandDataset(band, m_bandDataset->text());
    m_canvas->refresh();
    updateCaption();
}

void ReportDesigner::BtnOpenClick()
{
    // Answering No here discards nothing yet. The edits are lost only when setTemplate() is
    // reached, so cancelling the file dialog keeps them.
    if (!confirmClose())
        return;
    const QString start = m_editor.filePath().isEmpty() ? QString() : QFileInfo(m_editor.filePath()).absolutePath();
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("打开报表模板"), start,
                                                      kv::filters::kReportTemplates);
    if (path.isEmpty())
        return;
    Template t;
    QString error;
    // Loads into a local template, so a file that cannot be read leaves the open report as it was.
    if (!t.load(path, &error)) {
        kv::error(this, QFileInfo(path).fileName() + QStringLiteral("：") + error);
        return;
    }
    setTemplate(t, path);
}

void ReportDesigner::BtnSaveClick()
{
    if (m_editor.filePath().isEmpty()) {
        BtnSaveAsClick();
        return;
    }
    QString error;
    if (!m_editor.save(&error))
        kv::error(this, error);
    updateCaption();
}

void ReportDesigner::BtnSaveAsClick()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存报表模板"), m_editor.filePath(),
                                                      kv::filters::kReportTemplates);
    // Cancelling leaves the modified state alone, and confirmClose() relies on that to tell that
    // nothing was saved.
    if (path.isEmpty())
        return;
    QString error;
    if (!m_editor.saveAs(path, &error))
        kv::error(this, error);
    updateCaption();
}

// `add` gets a valid band index, creates the object and returns its name. Selecting that name
// loads its properties, so the new object can be edited at once.
void ReportDesigner::addObject(const std::function<QString(int band)> &add)
{
    const int band = targetBand();
    if (band < 0)
        return;
    const QString name = add(band);
    m_canvas->refresh();
    m_canvas->selectObject(name);
    updateCaption();
}

void ReportDesigner::BtnAddTextClick()
{
    addObject([this](int band) { return m_editor.addText(band, 0, 0, QStringLiteral("文本")); });
}

void ReportDesigner::BtnAddLineClick()
{
    addObject([this](int band) { return m_editor.addLine(band, 0, 0, 50); });
}

void ReportDesigner::BtnAddRectClick()
{
    addObject([this](int band) {
        // Limits the box to its band: 10 mm high as a rule, but 6 mm in a band of 6 mm.
        return m_editor.addRect(band, 0, 0, 40, qMin(10.0, m_editor.tmpl().bands.at(band).height));
    });
}

void ReportDesigner::AddBand(BandType type)
{
    const int at = m_editor.addBand(type);
    if (at < 0) {
        kv::warn(this, QStringLiteral("报表中已经有“%1”栏了！").arg(bandTypeCaption(type)));
        return;
    }
    m_canvas->refresh();
    m_canvas->selectBand(at);
    updateCaption();
}

void ReportDesigner::BtnDeleteClick()
{
    const QString name = m_canvas->selectedObject();
    // The object goes first. As its band index is set too, testing the band first would offer to
    // delete the whole band.
    if (!name.isEmpty()) {
        m_editor.deleteObject(name);
        // Selecting the same band again clears the deleted object's name. The band stays selected,
        // so a second click on the button asks about deleting the band.
        m_canvas->selectBand(m_canvas->selectedBand());
    } else if (m_canvas->selectedBand() >= 0) {
        const Band &b = m_editor.tmpl().bands.at(m_canvas->selectedBand());
        if (!kv::ask(this, QStringLiteral("确实要删除“%1”栏及其中的所有对象吗？").arg(b.name)))
            return;
        m_editor.deleteBand(m_canvas->selectedBand());
        // Bands after the deleted one have moved up, so the old index would now mean another band
        // or none.
        m_canvas->selectBand(-1);
    } else {
        return;
    }
    m_canvas->refresh();
    loadProperties();
    updateCaption();
}

void ReportDesigner::BtnFontClick()
{
    const QString name = m_canvas->selectedObject();
    const ReportObject *o = name.isEmpty() ? nullptr : m_editor.tmpl().findObject(name);
    if (!o || o->kind != ObjectKind::Text)
        return;
    QFont current(o->fontFamily);
    current.setPointSizeF(o->fontSize);
    current.setBold(o->bold);
    current.setItalic(o->italic);
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, current, this, QStringLiteral("字体"));
    if (!ok)
        return;
    // A font defined in pixels reports a point size of -1; the object then keeps its present size.
    m_editor.setFont(name, f.family(), f.pointSizeF() > 0 ? f.pointSizeF() : o->fontSize, f.bold(), f.italic());
    loadProperties();
    m_canvas->update();
    updateCaption();
}

void ReportDesigner::BtnPreviewClick()
{
    // The report takes its own copy of the template as it stands, so unsaved edits are shown.
    // Data, if there is any, is bound to the master band's dataset through the empty default name.
    Report r(m_editor.tmpl());
    if (m_previewData)
        r.setData(m_previewData);
    showPreview(this, r);
}

// Returns whether the caller may go on and drop the present template: true when nothing is
// modified, or after No; false after Cancel.
bool ReportDesigner::confirmClose()
{
    if (!m_editor.isModified())
        return true;
    const MsgResult answer = kv::showMessage(this, QStringLiteral("报表模板已修改，是否保存？"), QStringLiteral("提示"),
                                             MsgIcon::Question, MsgButtons::YesNoCancel);
    if (answer == MsgResult::Cancel)
        return false;
    if (answer == MsgResult::Yes) {
        BtnSaveClick();
        // Saving can come to nothing, for example when the file dialog is cancelled. The template
        // then still counts as modified and the window stays open.
        return !m_editor.isModified();
    }
    return true;
}

void ReportDesigner::reject()
{
    if (m_closing || confirmClose()) {
        // Closing by the window's frame comes here again: ask only once.
        const bool outer = !m_closing;
        // Only the call that set the flag clears it again. It thus stays set through nested calls,
        // and a dialog shown once more will ask again.
        m_closing = true;
        QDialog::reject();
        if (outer)
            m_closing = false;
    }
}

// QDialog::closeEvent() calls reject() on a visible dialog. With m_closing already set, that call
// goes straight through without a second question.
void ReportDesigner::closeEvent(QCloseEvent *event)
{
    if (m_closing || confirmClose()) {
        const bool outer = !m_closing;
        m_closing = true;
        event->accept();
        QDialog::closeEvent(event);
        if (outer)
            m_closing = false;
    } else {
        // Refusing the event keeps the window open when the user cancels or the saving did not
        // take place.
        event->ignore();
    }
}

} // namespace kv::report
