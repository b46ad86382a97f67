#pragma once

#include <QChar>
#include <QObject>
#include <QString>

namespace rz::capture
{

// State of the capture page and the rules that tie its controls together.
// The page only shows this; the capture series and the script runner read
// and set it here.
class CaptureControls : public QObject
{
    Q_OBJECT
public:
    static constexpr int pageNumMinimum = 1;
    static constexpr int pageNumMaximum = 20;
    static constexpr int spinFileNumMinimum = 0;
    // Keeps a series of 20 within seven digits.
    static constexpr int spinFileNumMaximum = 9999980;

    explicit CaptureControls(QObject* parent = nullptr);

    // The file format of numbered pictures: the bitmap as the instrument
    // sends it, or the same pixels and colours as PNG.
    enum class PictureFormat { Bmp, Png };
    PictureFormat pictureFormat() const { return pictureFormat_; }
    // ".bmp" or ".png": the suffix numbered pictures are saved and looked for under.
    QString suffix() const;
    // What saved pictures are named after (see PictureNamePattern).
    QString namePattern() const { return namePattern_; }
    // A pattern that could not name a file is refused and the old one kept.
    bool setNamePattern(const QString& pattern);
    // PNG pictures of a series keep the front-panel record fetched at its start.
    bool withSetup() const { return withSetup_; }
    void setWithSetup(bool with);

    bool autoChecked() const { return autoChecked_; }
    bool saveChecked() const { return saveChecked_; }
    int pageNum() const { return pageNum_; }
    int spinFileNum() const { return spinFileNum_; }
    // "手動で番号を設定する。" checked; "自動的に番号を設定する。" is its opposite.
    bool manualNumbering() const { return manualNumbering_; }
    // The selected folder of the folder list: where numbered captures go.
    QString folder() const { return folder_; }
    QString statusBarText() const { return statusBarText_; }

    bool autoCheckEnabled() const { return autoCheckEnabled_; }
    bool saveCheckEnabled() const { return saveCheckEnabled_; }
    bool pageNumEnabled() const { return pageNumEnabled_; }
    bool pageNumVisible() const { return pageNumVisible_; }
    bool nonAutoEditEnabled() const { return nonAutoEditEnabled_; }
    bool nonAutoEditVisible() const { return nonAutoEditVisible_; }
    bool radioAutoEnabled() const { return radioAutoEnabled_; }
    bool radioManEnabled() const { return radioManEnabled_; }
    bool spinFileNumEnabled() const { return spinFileNumEnabled_; }
    bool staticText3Enabled() const { return staticText3Enabled_; }
    bool staticText4Enabled() const { return staticText4Enabled_; }
    bool staticText5Enabled() const { return staticText5Enabled_; }
    bool staticText7Enabled() const { return staticText7Enabled_; }
    bool staticText7Visible() const { return staticText7Visible_; }
    QString staticText5() const { return staticText5_; }
    QString staticText7() const { return staticText7_; }

    // A change of either box, by a click or by the program, runs the
    // control rules.
    void setAutoChecked(bool checked);
    void setSaveChecked(bool checked);
    // Kept within the field's limits.
    void setPageNum(int value);
    void setSpinFileNum(int value);
    void setManualNumbering(bool manual);
    void setPictureFormat(PictureFormat format);
    void setFolder(const QString& folder);
    void setStatusBarText(const QString& text);
    void setAutoCheckEnabled(bool enabled);
    void setSaveCheckEnabled(bool enabled);
    void setPageNumEnabled(bool enabled);

    // Key filter of the two number fields: whether the typed character is
    // taken into a field that shows `text`. An empty field counts as
    // showing its minimum. Backspace is QChar(8).
    static bool acceptKey(const QString& text, QChar key);
    // The value a field settles on after its text changed: an empty or
    // unreadable text gives the minimum, values outside the limits are
    // brought within them.
    static int normalisedValue(const QString& text, int minimum, int maximum);

signals:
    void changed();

private:
    void controlRules();
    void numberingUpdate();
    void refreshNameLabels();
    void changePageNum(int value);
    void changeSpinFileNum(int value);
    template <typename T> void assign(T& member, const T& value);
    void notify();

    bool autoChecked_ = false;
    bool saveChecked_ = false;
    int pageNum_ = 1;
    int spinFileNum_ = 1;
    bool manualNumbering_ = false;
    PictureFormat pictureFormat_ = PictureFormat::Bmp;
    QString namePattern_ = QStringLiteral("D{n}");
    bool withSetup_ = false;
    QString folder_;
    QString statusBarText_;

    bool autoCheckEnabled_ = true;
    bool saveCheckEnabled_ = true;
    bool pageNumEnabled_ = false;
    // Until the first click both stand at the same place, nonAutoEdit in front.
    bool pageNumVisible_ = true;
    bool nonAutoEditEnabled_ = true;
    bool nonAutoEditVisible_ = true;
    bool radioAutoEnabled_ = false;
    bool radioManEnabled_ = false;
    bool spinFileNumEnabled_ = false;
    bool staticText3Enabled_ = false;
    bool staticText4Enabled_ = false;
    bool staticText5Enabled_ = false;
    bool staticText7Enabled_ = false;
    bool staticText7Visible_ = true;
    QString staticText5_ = QStringLiteral("D*.bmp");
    QString staticText7_ = QStringLiteral("～D*.bmp");

    bool dirty_ = false;
};

} // namespace rz::capture
