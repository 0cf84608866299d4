#pragma once
// A named message that carries two bare words, as messages between windows once did. The windows
// take only typed requests under their names: tests send this to show a word pair is ignored,
// never read as a request.
#include <QEvent>
#include <cstdint>
#include <string_view>

#include "common/ui/RegisteredEvents.h"

namespace zanto::testkit {

class WordPairEvent : public QEvent {
public:
    WordPairEvent(std::string_view name, uintptr_t wParam, intptr_t lParam)
        : QEvent(static_cast<QEvent::Type>(ui::RegisteredEventType(name))), wParam(wParam), lParam(lParam) {}
    uintptr_t wParam;
    intptr_t lParam;
};

}  // namespace zanto::testkit
