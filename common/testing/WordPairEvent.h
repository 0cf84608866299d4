#pragma once
// A named message that carries two bare words instead of a typed request, as a stray sender might
// send it. The windows take only typed requests under their names: tests send this to show that
// the words are ignored, never read as a request.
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
