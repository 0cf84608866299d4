#pragma once
// A named message between windows that carries a typed request instead of a word pair; only the
// command socket packs words, at its edge. A receiver of a sent (not posted) event may leave an
// answer.
#include <QEvent>
#include <string_view>
#include <utility>

#include "common/ui/RegisteredEvents.h"

namespace zanto::ui {

// The answer of a request that has none to give.
struct NoAnswer {
    bool operator==(const NoAnswer&) const = default;
};

template <class Request, class Answer>
class MxRequestEvent : public QEvent {
public:
    MxRequestEvent(std::string_view name, Request request)
        : QEvent(static_cast<QEvent::Type>(RegisteredEventType(name))), request(std::move(request)) {}

    // The event as this request when it is the named message carrying one; null otherwise (a
    // word-pair event under the same name is not taken for a request).
    static MxRequestEvent* As(QEvent* event, std::string_view name) {
        if (event == nullptr || static_cast<int>(event->type()) != RegisteredEventType(name)) return nullptr;
        return dynamic_cast<MxRequestEvent*>(event);
    }

    Request request;
    Answer answer{};
};

}  // namespace zanto::ui
