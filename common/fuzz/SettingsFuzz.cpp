// libFuzzer target for the settings file text: any bytes parse without a stray read; writing the
// document back and reading it again keeps every value it held; a value stored reads back as stored.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "common/Settings.h"
#include "common/SettingsFile.h"

namespace {

bool Same(const std::optional<zanto::SettingsValue>& a, const std::optional<zanto::SettingsValue>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->type == b->type && a->bytes == b->bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using zanto::SettingsDocument;
    using zanto::SettingsValue;
    const std::string text(reinterpret_cast<const char*>(data), size);
    SettingsDocument doc = SettingsDocument::Parse(text);
    const std::string written = doc.Serialize();
    const SettingsDocument again = SettingsDocument::Parse(written);
    if (again.Serialize() != written) std::abort();

    // Short section and value names the fuzzer finds through its comparison hooks, and the
    // program's own section.
    static const char* const kKeys[] = {"K", "", "K]", zanto::kSettingsKey};
    static const char* const kNames[] = {"n", "", "port"};
    for (const char* key : kKeys)
        for (const char* name : kNames)
            if (!Same(doc.Get(key, name), again.Get(key, name))) std::abort();

    // Store the input's last line as a text, a number and raw bytes under each name in turn.
    const size_t cut = text.rfind('\n');
    const std::string tail = cut == std::string::npos ? text : text.substr(cut + 1);
    const SettingsValue values[] = {SettingsValue::Text(tail),
                                    SettingsValue::Number(static_cast<uint32_t>(std::hash<std::string>{}(tail))),
                                    SettingsValue{SettingsValue::Type::Binary, {tail.begin(), tail.end()}}};
    for (const char* key : kKeys) {
        if (!*key) continue;  // values live in named sections only
        for (size_t i = 0; i < std::size(kNames); ++i) {
            const SettingsValue& value = values[i % std::size(values)];
            doc.Set(key, kNames[i], value);
            const SettingsDocument stored = SettingsDocument::Parse(doc.Serialize());
            if (!Same(stored.Get(key, kNames[i]), value)) std::abort();
        }
    }
    return 0;
}
