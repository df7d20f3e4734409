#pragma once
// The member add and edit window (Tfrmhygl_add): adds members one after
// another (add mode) or edits the current member of the list named by
// MemberEditFromMain (edit mode), as MemberAddMode tells.
#include "client/members/MemberStore.h"

#include <QDate>
#include <QDialog>
#include <QImage>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class Tfrmhygl_add : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmhygl_add(QWidget *parent = nullptr);
    ~Tfrmhygl_add() override;

    // Edit mode: the member to edit (by default the current row of the list
    // that MemberEditFromMain names).
    void setMemberCard(const QString &hykh) { m_card = hykh; }
    bool isAddMode() const { return m_addMode; }

    // The camera window hands its picture over (marker "pz.bmp").
    void setCameraPicture(const QImage &image);
    // A picture file chosen by the operator (as the open dialog would).
    void loadPhotoFile(const QString &fileName);
    bool hasPhoto() const { return !m_image.isNull(); }
    QImage photo() const { return m_image; }

    QLineEdit *Edthykh = nullptr;
    QToolButton *BitBtn1 = nullptr;
    QLineEdit *Edthyxm = nullptr;
    QLineEdit *Edtpyjm = nullptr;
    QComboBox *Cmbhyzt = nullptr;
    QDateEdit *Dtpbkrq = nullptr;
    QCheckBox *Chk_dqrq = nullptr;
    QDateEdit *Dtpdqrq = nullptr;
    QComboBox *Cmbzkk = nullptr;
    QComboBox *Cmbczk = nullptr;
    QComboBox *Cmbjck = nullptr;
    QToolButton *BtnZkk = nullptr;
    QToolButton *BtnCzk = nullptr;
    QToolButton *BtnJck = nullptr;
    QLineEdit *Edthyjf = nullptr;
    QLineEdit *Edtknye = nullptr;
    QLineEdit *Edtsycs = nullptr;
    QLineEdit *Edtpass = nullptr;
    QLineEdit *Edtpass2 = nullptr;
    QCheckBox *Chk_Zdsj = nullptr;
    QComboBox *Cmbhyxb = nullptr;
    QComboBox *Cmbbirth_type = nullptr;
    QLineEdit *Edtmonth = nullptr;
    QLineEdit *Edtday = nullptr;
    QComboBox *Cmbhyzy = nullptr;
    QLineEdit *Edtmobile = nullptr;
    QComboBox *Cmbzjlx = nullptr;
    QLineEdit *Edtzjhm = nullptr;
    QComboBox *Cmbxqah = nullptr;
    QLineEdit *Edtemail = nullptr;
    QLineEdit *Edtlxdz = nullptr;
    QLineEdit *Edtbz = nullptr;
    QLineEdit *Edtjsr = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Lblphototype = nullptr;
    QPushButton *BtnPz = nullptr;
    QPushButton *BtnClearPhoto = nullptr;
    QLabel *Lblgbf = nullptr;
    QLineEdit *Edtgbf = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *BtnExit = nullptr;

public slots:
    void FormShow();
    void FormClose();
    void ID_Add();
    void BitBtn1Click();
    void BtnZkkClick();
    void BtnCzkClick();
    void BtnJckClick();
    void CardKindChange();
    void EdthyxmChange();
    void Cmbbirth_typeChange();
    bool EdtmonthExit();
    bool EdtdayExit();
    bool EdtknyeExit();
    bool EdtgbfExit();
    void Chk_dqrqClick();
    void BtnSaveClick();
    void BtnExitClick();
    void PopAddPhotoClick();
    void PopCameraClick();
    void PopClearPhotoClick();
    void PopViewPhotoClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void fillLists();
    void clearForNext();
    // False when the member is missing, or (with *error) when it could not be read.
    bool loadMember(QSqlError *error);
    void limitToColumns(const QSqlDatabase &db);
    kv::members::MemberInput gather() const;
    // After a refusal over values another till changed: those values as stored.
    void showStoredFigures(const kv::members::MemberFigures &stored);
    void showPhoto();
    void openCardTypes(int kind);

    bool m_addMode = true;
    bool m_fromMain = false;
    bool m_shown = false;
    bool m_closed = false;
    QString m_card;
    kv::members::EditedMember m_member;
    // What the two password boxes were filled with (a stand-in for a
    // stored password, else empty).
    QString m_passwordShown;
    // Edit of a member stored without an issue date: the date the picker
    // showed instead, so an untouched picker keeps the date empty.
    std::optional<QDate> m_bkrqShownForEmpty;
    QImage m_image;
    QByteArray m_jpeg; // the JPEG of the picture shown, when it came as one
    QString m_photoFile;
};

// The open add and edit window (the card types window writes its choice into it).
extern Tfrmhygl_add *frmhygl_add;
