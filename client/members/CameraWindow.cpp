/*
 * Takes a member photo with a camera and passes it to the member editor. Frames reach
 * frameArrived() through m_sink and are brought to one fixed size in m_last; BtnPzClick freezes
 * that as m_still, and BtnCutClick copies the area under the draggable frame into m_cut. Which of
 * Image1 and Image2 is not hidden decides what BtnSaveClick hands over, so visibility is part of
 * the state and must change together with the images. The camera is released in done() and again,
 * harmlessly, in the destructor.
 */
#include "client/members/CameraWindow.h"

#include "client/members/MemberCommon.h"
#include "client/members/MemberEditor.h"
#include "common/AppPaths.h"
#include "common/MessageBox.h"

#include <QCamera>
#include <QCameraDevice>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

using namespace kv::members;

// --- crop frame ------------------------------------------------------------------------

TCropFrame::TCropFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Shape1"));
    // The size is fixed because sourceRect() scales this same kFrameSize; a frame of another size
    // would show a different area from the one cut.
    setFixedSize(Tfrmhygl_pz::kFrameSize);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::SizeAllCursor);
}

void TCropFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QPen pen(QColor(0, 255, 0), 2, Qt::DashDotDotLine);
    p.setPen(pen);
    // Inset by one pixel because the pen is two wide and centred on the outline. On a widget 100
    // wide the strokes cover 0 to 2 and 98 to 100, so neither is clipped.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}

void TCropFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // The grabbed point in the frame's own coordinates, which mouseMoveEvent keeps under the
    // cursor.
    m_grab = event->position().toPoint();
}

void TCropFrame::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // Event positions are relative to the frame, which itself moves, so the distance from the grab
    // point is added to the current position. Grabbed at (10,10) with the frame at (40,30), a move
    // to (15,12) asks for (45,32).
    const QPoint wanted = pos() + (event->position().toPoint() - m_grab);
    move(Tfrmhygl_pz::clampFrame(wanted, m_bounds, size()));
}

void TCropFrame::mouseReleaseEvent(QMouseEvent *) { m_dragging = false; }

// --- camera window ---------------------------------------------------------------------

QPoint Tfrmhygl_pz::clampFrame(const QPoint &wanted, const QRect &picture, const QSize &frame)
{
    // The extra 1 leaves one pixel free at the right and bottom. A picture 320 wide starting at 0
    // with a frame 100 wide gives 219, so the frame covers 219 to 318. The picture must exceed the
    // frame by at least one pixel each way, or qBound gets a maximum below its minimum.
    const int maxX = picture.left() + picture.width() - frame.width() - 1;
    const int maxY = picture.top() + picture.height() - frame.height() - 1;
    return {qBound(picture.left(), wanted.x(), maxX), qBound(picture.top(), wanted.y(), maxY)};
}

QRect Tfrmhygl_pz::sourceRect(const QPoint &offset)
{
    // Converts from the reduced still on screen to the full picture. With a scale of 2, an offset
    // of (30,20) starts the cut at (60,40), and the size doubles likewise.
    return {offset * kScale, kFrameSize * kScale};
}

QString Tfrmhygl_pz::tempFilePath() { return kv::paths::inHome(QStringLiteral("Pic/pztemp.bmp")); }

Tfrmhygl_pz::Tfrmhygl_pz(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmhygl_pz"));
    setWindowTitle(QStringLiteral("摄像头拍照"));
    auto *root = new QVBoxLayout(this);
    auto *src = new QHBoxLayout;
    src->addWidget(new QLabel(QStringLiteral("视频来源："), this));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    src->addWidget(ComboBox1, 1);
    root->addLayout(src);

    auto *pictures = new QHBoxLayout;
    auto *live = new QGroupBox(QStringLiteral("实时画面"), this);
    auto *lv = new QVBoxLayout(live);
    Panel1 = new QLabel(QStringLiteral("没有图像"), live);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedSize(321, 241);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setStyleSheet(QStringLiteral("QLabel { background: black; color: white; }"));
    lv->addWidget(Panel1);
    pictures->addWidget(live);

    auto *result = new QGroupBox(QStringLiteral("采集结果"), this);
    auto *rv = new QVBoxLayout(result);
    ResultArea = new QWidget(result);
    ResultArea->setObjectName(QStringLiteral("ResultArea"));
    ResultArea->setFixedSize(kStillSize);
    Image1 = new QLabel(ResultArea);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(QRect(QPoint(0, 0), kStillSize));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setStyleSheet(QStringLiteral("QLabel { background: #d0d0d0; }"));
    Image2 = new QLabel(ResultArea);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(QRect(kFrameStart, kFrameSize));
    // The cut is kScale times larger than this label, so it is shrunk for display while m_cut
    // keeps its full resolution.
    Image2->setScaledContents(true);
    Shape1 = new TCropFrame(ResultArea);
    // Image1 and the frame share ResultArea as parent, so the label's geometry can serve directly
    // as the frame's bounds.
    Shape1->setBounds(Image1->geometry());
    Shape1->move(Image1->pos() + kFrameStart);
    rv->addWidget(ResultArea);
    Label2 = new QLabel(QStringLiteral("(可以拖动截图框截取图像)"), result);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: red;"));
    rv->addWidget(Label2);
    pictures->addWidget(result);
    root->addLayout(pictures);

    BtnPz = kv::client::enterButton(this, "拍照(&P)", "BtnPz");
    BtnCut = kv::client::enterButton(this, "截取(&X)", "BtnCut");
    BtnSave = kv::client::enterButton(this, "保存(&S)", "BtnSave");
    BtnClear = kv::client::enterButton(this, "清除(&D)", "BtnClear");
    BtnExit = kv::client::enterButton(this, "退出(&C)", "BtnExit");
    root->addLayout(buttonRow({BtnPz, BtnCut, BtnSave, BtnClear, BtnExit}));
    connect(BtnPz, &QPushButton::clicked, this, &Tfrmhygl_pz::BtnPzClick);
    connect(BtnCut, &QPushButton::clicked, this, &Tfrmhygl_pz::BtnCutClick);
    connect(BtnSave, &QPushButton::clicked, this, &Tfrmhygl_pz::BtnSaveClick);
    connect(BtnClear, &QPushButton::clicked, this, &Tfrmhygl_pz::BtnClearClick);
    connect(BtnExit, &QPushButton::clicked, this, &Tfrmhygl_pz::BtnExitClick);

    // The frames of the chosen camera (or of a test) arrive here.
    m_sink = new QVideoSink(this);
    // The sink must exist before the first ComboBox1Change() below, which gives it to the capture
    // session.
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &Tfrmhygl_pz::frameArrived);

    // FormCreate: the video inputs; without one no preview runs.
    m_devices = new QMediaDevices(this);
    for (const QCameraDevice &d : QMediaDevices::videoInputs())
        ComboBox1->addItem(d.description(), d.id());
    // Connected after the list is filled, so that adding items does not start a camera.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &Tfrmhygl_pz::ComboBox1Change);
    if (ComboBox1->count() > 0) {
        ComboBox1->setCurrentIndex(0);
        // Called directly because the first added item is already current, so setCurrentIndex(0)
        // changes nothing and emits no signal.
        ComboBox1Change();
    } else {
        // No camera: the window says so and stays usable.
        ComboBox1->setPlaceholderText(QStringLiteral("没有找到摄像头"));
    }
    Shape1->hide();
    Label2->hide();
    Image2->hide();
}

Tfrmhygl_pz::~Tfrmhygl_pz() { stopCamera(); }

void Tfrmhygl_pz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmhygl_pz::FormShow()
{
    Shape1->hide();
    Label2->hide();
    Image2->hide();
}

void Tfrmhygl_pz::stopCamera()
{
    if (m_camera) {
        m_camera->stop();
        // The session must let go of the camera before it is deleted, or it would keep a pointer
        // to a destroyed object.
        m_session->setCamera(nullptr);
        m_camera.reset();
    }
}

void Tfrmhygl_pz::ComboBox1Change()
{
    stopCamera();
    // Drops the previous camera's frame, so a shot taken before the new camera delivers one does
    // nothing.
    m_last = QImage();
    Panel1->clear();
    Panel1->setText(QStringLiteral("没有图像"));
    const int i = ComboBox1->currentIndex();
    if (i < 0)
        return;
    const QByteArray id = ComboBox1->itemData(i).toByteArray();
    // The device is found again by its stored id, not by list position, since the inputs may have
    // changed since the list was filled. If it is gone, no camera starts and the panel keeps its
    // text.
    for (const QCameraDevice &d : QMediaDevices::videoInputs()) {
        if (d.id() != id)
            continue;
        if (!m_session) {
            m_session = new QMediaCaptureSession(this);
            m_session->setVideoSink(m_sink);
        }
        m_camera = std::make_unique<QCamera>(d);
        // 640 x 480 when the camera offers it; other frames are scaled to it.
        for (const QCameraFormat &f : d.videoFormats())
            if (f.resolution() == kCaptureSize) {
                m_camera->setCameraFormat(f);
                break;
            }
        m_session->setCamera(m_camera.get());
        m_camera->start();
        break;
    }
}

void Tfrmhygl_pz::frameArrived(const QVideoFrame &frame)
{
    QImage img = frame.toImage();
    // A frame that cannot be converted is skipped; the last good one stays available for a shot.
    if (img.isNull())
        return;
    // The exact size matters more than the proportions here, because the cut relies on a fixed
    // ratio between picture and display. A 1280 x 720 frame is therefore squeezed to 640 x 480.
    if (img.size() != kCaptureSize)
        img = img.scaled(kCaptureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_last = img.convertToFormat(QImage::Format_RGB32);
    Panel1->setPixmap(QPixmap::fromImage(m_last.scaled(QSize(318, 238), Qt::KeepAspectRatio, Qt::FastTransformation)));
}

QPoint Tfrmhygl_pz::frameOffset() const { return Shape1->pos() - Image1->pos(); }

// Tests isHidden() because isVisible() would also be false whenever the window itself is not
// shown.
bool Tfrmhygl_pz::shotView() const { return !Image1->isHidden() && !Shape1->isHidden() && Image2->isHidden(); }

bool Tfrmhygl_pz::cutView() const { return Image1->isHidden() && Shape1->isHidden() && !Image2->isHidden(); }

void Tfrmhygl_pz::BtnPzClick()
{
    QDir().mkpath(QFileInfo(tempFilePath()).absolutePath());
    // The old file goes before the check for a frame, so a shot without an image leaves no earlier
    // picture behind.
    QFile::remove(tempFilePath());
    // No camera, no frame: nothing more.
    if (m_last.isNull())
        return;
    // Later frames replace m_last instead of drawing into it, so the still does not change while
    // the preview runs on.
    m_still = m_last;
    Image1->setPixmap(QPixmap::fromImage(m_still.scaled(kStillSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    Image1->show();
    Shape1->show();
    Shape1->raise();
    Label2->show();
    Image2->hide();
}

void Tfrmhygl_pz::BtnCutClick()
{
    if (m_still.isNull()) {
        kv::info(this, QStringLiteral("还没有采集有照片，无法截取！"), QStringLiteral("提醒"));
        return;
    }
    // Cuts from the full still, not from the reduced pixmap on screen. The hidden frame keeps its
    // position, so another click cuts the same area again.
    m_cut = m_still.copy(sourceRect(frameOffset()));
    Image2->setPixmap(QPixmap::fromImage(m_cut));
    Image1->hide();
    Shape1->hide();
    Label2->hide();
    Image2->show();
}

void Tfrmhygl_pz::BtnClearClick()
{
    // Image1 and Image2 keep their visibility, so a save after clearing still takes the same
    // branch, finds its image null and tells the user.
    m_still = QImage();
    m_cut = QImage();
    Image1->clear();
    Image2->clear();
    Shape1->hide();
    Label2->hide();
}

void Tfrmhygl_pz::handOver(const QImage &picture)
{
    QDir().mkpath(QFileInfo(tempFilePath()).absolutePath());
    if (!picture.save(tempFilePath(), "BMP")) {
        kv::error(this, QStringLiteral("无法保存照片文件“") + tempFilePath() + QStringLiteral("”！"));
        return;
    }
    // The editor that opened the window comes first, then the global one. With neither, the file
    // is still written and the window closes normally; a failed write returns earlier and leaves
    // the editor unchanged.
    Tfrmhygl_add *editor = qobject_cast<Tfrmhygl_add *>(parentWidget());
    if (!editor)
        editor = frmhygl_add;
    if (editor)
        editor->setCameraPicture(picture);
    accept();
}

void Tfrmhygl_pz::BtnSaveClick()
{
    const bool stillShown = !Image1->isHidden();
    const bool cutShown = !Image2->isHidden();
    if (stillShown && !cutShown) {
        if (m_still.isNull()) {
            kv::info(this, QStringLiteral("还没有采集照片！"), QStringLiteral("提醒"));
            return;
        }
        handOver(m_still);
        return;
    }
    // Reached with both pictures shown or both hidden, where there is no single one to choose: the
    // window closes as accepted without handing anything over.
    if (stillShown || !cutShown) {
        accept();
        return;
    }
    if (m_cut.isNull()) {
        kv::info(this, QStringLiteral("还没有截取有照片！"), QStringLiteral("提醒"));
        return;
    }
    handOver(m_cut);
}

void Tfrmhygl_pz::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tfrmhygl_pz::FormClose() { stopCamera(); }

// Runs for accept and reject alike, so the device is free for other programs once the window
// closes.
void Tfrmhygl_pz::done(int r)
{
    FormClose();
    QDialog::done(r);
}
