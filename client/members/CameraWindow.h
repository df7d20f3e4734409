#pragma once
// The camera window (Tfrmhygl_pz, "摄像头拍照"): the video inputs of the
// computer, a live preview of the chosen one, a still picture taken from
// the last frame (at 640 x 480), a fixed crop frame dragged over the still
// picture (shown at half size), the cut-out, and the hand-over of the
// picture to the member add and edit window (its image, the marker
// "pz.bmp" and the file Pic/pztemp.bmp).
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>

class QCamera;
class QComboBox;
class QLabel;
class QMediaCaptureSession;
class QMediaDevices;
class QPushButton;
class QVideoFrame;
class QVideoSink;

// The crop frame: a fixed rectangle outlined lime, dash-dot-dot, two pixels,
// moved with the left mouse button and kept over the still picture.
class TCropFrame : public QWidget {
    Q_OBJECT
public:
    explicit TCropFrame(QWidget *parent);
    // The picture area (in the parent's coordinates) the frame stays over.
    void setBounds(const QRect &picture) { m_bounds = picture; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRect m_bounds;
    bool m_dragging = false;
    QPoint m_grab; // the mouse position inside the frame at the button press
};

class Tfrmhygl_pz : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhygl_pz(QWidget *parent = nullptr);
    ~Tfrmhygl_pz() override;

    // Geometry of the result area.
    static constexpr QSize kStillSize{320, 240};   // the still picture as shown
    static constexpr QSize kCaptureSize{640, 480}; // the picture taken
    static constexpr QSize kFrameSize{180, 220};
    static constexpr QPoint kFrameStart{79, 10};   // from the still picture's corner
    static constexpr int kScale = 2;

    // The frame's top-left corner for a wanted one: not left of / above the
    // picture, and its right and bottom edges one pixel inside the picture.
    static QPoint clampFrame(const QPoint &wanted, const QRect &picture, const QSize &frame);
    // The part of the captured picture under the frame at `offset` from the
    // still picture's corner.
    static QRect sourceRect(const QPoint &offset);

    QComboBox *ComboBox1 = nullptr; // "视频来源："
    QLabel *Panel1 = nullptr;       // live picture ("没有图像" without one)
    QWidget *ResultArea = nullptr;
    QLabel *Image1 = nullptr;       // the still picture
    TCropFrame *Shape1 = nullptr;   // the crop frame
    QLabel *Image2 = nullptr;       // the cut-out
    QLabel *Label2 = nullptr;       // "(可以拖动截图框截取图像)"
    QPushButton *BtnPz = nullptr, *BtnCut = nullptr, *BtnSave = nullptr, *BtnClear = nullptr, *BtnExit = nullptr;

    // The sink the live frames arrive through (a camera's, or a test's).
    QVideoSink *videoSink() const { return m_sink; }
    QImage stillPicture() const { return m_still; }
    QImage cutPicture() const { return m_cut; }
    // The crop frame's corner relative to the still picture's.
    QPoint frameOffset() const;
    bool shotView() const;
    bool cutView() const;
    static QString tempFilePath();

public slots:
    void FormShow();
    void FormClose();
    void ComboBox1Change();
    void BtnPzClick();
    void BtnCutClick();
    void BtnSaveClick();
    void BtnClearClick();
    void BtnExitClick() { reject(); }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int r) override;

private:
    void frameArrived(const QVideoFrame &frame);
    void handOver(const QImage &picture);
    void stopCamera();

    QMediaDevices *m_devices = nullptr;
    QMediaCaptureSession *m_session = nullptr;
    std::unique_ptr<QCamera> m_camera;
    QVideoSink *m_sink = nullptr;
    QImage m_last;  // the last frame seen, at the capture size
    QImage m_still;
    QImage m_cut;
    bool m_shown = false;
};
