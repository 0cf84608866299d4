/*
 * Builds the conversion group box and moves options into and out of it. Each bit-rate entry stores
 * its value as item data: variable quality 0 to 9 first, then the constant rates of
 * convert::kConstantRates. Show and Chosen find and read entries by that data, not by index. The
 * convert box enables or disables the other two controls through signal connections.
 */
#include "zantodesk/shell/options/ConversionGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace zanto::shell {

ConversionGroup::ConversionGroup(QWidget* parent)
    : QGroupBox(QStringLiteral(" Con&version "), parent) {
    convert_ = new QCheckBox(QStringLiteral("Convert other music to MP3 when sending it"), this);
    bitrate_ = new QComboBox(this);
    // Ten variable-rate entries with data 0 to 9; the label of entry 2 marks it as the default.
    for (int quality = 0; quality <= 9; ++quality)
        bitrate_->addItem(QStringLiteral("Variable, quality %1%2")
                              .arg(quality)
                              .arg(quality == 2 ? QStringLiteral(" (default)") : QString()),
                          quality);
    for (int kbps : convert::kConstantRates)
        bitrate_->addItem(QStringLiteral("Constant, %1 kbit/s").arg(kbps), kbps);
    auto* label = new QLabel(QStringLiteral("&Bit rate:"), this);
    label->setBuddy(bitrate_);
    resample_ = new QCheckBox(QStringLiteral("Resample rates other than 32, 44.1 and 48 kHz to 44.1 kHz"), this);
    auto* layout = new QGridLayout(this);
    layout->addWidget(convert_, 0, 0, 1, 2);
    layout->addWidget(label, 1, 0);
    layout->addWidget(bitrate_, 1, 1);
    layout->addWidget(resample_, 2, 0, 1, 2);
    connect(convert_, &QCheckBox::toggled, bitrate_, &QWidget::setEnabled);
    connect(convert_, &QCheckBox::toggled, resample_, &QWidget::setEnabled);
}

void ConversionGroup::Show(const convert::ConvertOptions& options) {
    convert_->setChecked(options.enabled);
    const int at = bitrate_->findData(options.bitrate);
    // A stored bit rate that matches no entry falls back to the entry for the bit rate of a
    // default-built ConvertOptions.
    bitrate_->setCurrentIndex(at >= 0 ? at : bitrate_->findData(convert::ConvertOptions{}.bitrate));
    resample_->setChecked(options.resample);
    // setChecked emits toggled only when the state changes, so the enabled state is set here as
    // well.
    bitrate_->setEnabled(options.enabled);
    resample_->setEnabled(options.enabled);
}

convert::ConvertOptions ConversionGroup::Chosen() const {
    convert::ConvertOptions options;
    options.enabled = convert_->isChecked();
    // The entry's data: a quality from 0 to 9 or a constant rate in kbit/s.
    options.bitrate = bitrate_->currentData().toInt();
    options.resample = resample_->isChecked();
    return options;
}

}  // namespace zanto::shell
