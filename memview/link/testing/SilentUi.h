#pragma once
// A transfer UI for tests and benchmarks: it shows nothing and gives one answer to every question.
#include <string>

#include "memview/link/transfer/TransferUi.h"

namespace zanto::testkit {

class SilentUi final : public TransferUi {
public:
    explicit SilentUi(bool answer) : answer_(answer) {}
    void ShowFile(const std::string&, const std::string&) override {}
    bool Ask(const std::string&) override { return answer_; }
    void ShowError(const std::string&) override {}

private:
    bool answer_;
};

}  // namespace zanto::testkit
