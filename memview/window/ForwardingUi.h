#pragma once
// The errors a view shows outside any transfer box and, while a box runs a job that was handed the
// view's additions, the box's own interface.
#include <QPointer>
#include <QWidget>

#include "common/ui/TextUtil.h"
#include "memview/link/transfer/TransferUi.h"
#include "memview/window/OpenMessage.h"

namespace zanto::memview {

class ForwardingUi final : public TransferUi {
public:
    explicit ForwardingUi(QWidget* owner) : owner_(owner) {}
    // Set while a box's worker runs the additions' job.
    void Forward(TransferUi* to) { forward_ = to; }

    void ShowFile(const std::string& name, const std::string& count) override {
        if (forward_) forward_->ShowFile(name, count);
    }
    bool ShowsErrors() const override { return forward_ == nullptr || forward_->ShowsErrors(); }
    bool Ask(const std::string& question) override {
        // Outside a box's worker nothing may wait for a person: the view's additions ask through
        // their pending question instead, and anything else asked here is answered No.
        return forward_ != nullptr && forward_->Ask(question);
    }
    void ShowError(const std::string& text) override {
        if (forward_)
            forward_->ShowError(text);
        else if (owner_)
            OpenMessage(owner_, QString::fromStdString(text), ui::kMbOk);
    }
    void PostProgress(int percent) override {
        if (forward_) forward_->PostProgress(percent);
    }

private:
    QPointer<QWidget> owner_;
    TransferUi* forward_ = nullptr;
};

}  // namespace zanto::memview
