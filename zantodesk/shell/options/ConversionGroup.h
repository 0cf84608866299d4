#pragma once
// The Options dialog's "Conversion" group: whether music that is not MPEG audio is converted to
// MP3 on its way to the player, at which bit rate, and whether rates the player does not play
// are resampled to 44.1 kHz.
#include <QGroupBox>

#include "common/convert/ConvertOptions.h"

class QCheckBox;
class QComboBox;

namespace zanto::shell {

class ConversionGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit ConversionGroup(QWidget* parent);

    void Show(const convert::ConvertOptions& options);
    convert::ConvertOptions Chosen() const;

    QCheckBox* ConvertBox() const { return convert_; }
    QComboBox* BitrateBox() const { return bitrate_; }
    QCheckBox* ResampleBox() const { return resample_; }

private:
    QCheckBox* convert_;
    QComboBox* bitrate_;
    QCheckBox* resample_;
};

}  // namespace zanto::shell
