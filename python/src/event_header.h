// An event's prefix and header as stored, and the library's Header decoded from them once, when
// first asked for (a read that wants only the samples never needs it): the record behind every
// kvo.Event (bound as _kvo.EventHeader). The package's Header fields, the codes, the writers and
// the plugin's refusal all read this one decode; nothing parses the stored bytes again.
#pragma once

#include <cstdint>
#include <optional>

#include <pybind11/pybind11.h>

#include <kvo/header.h>
#include <kvo/layout.h>
#include <kvo/reader.h>

namespace kvo::python {

struct HeldHeader {
    FilePrefix prefix;
    EventHeader header;
    std::int32_t sample_count;
    mutable std::optional<Header> decoded;  // made by decoded_header; the lock is held then
};

// The held header of an event opened with Status::ok.
HeldHeader hold_header(const EventFile& event);

// The library's decode of the held header, made on the first call.
const Header& decoded_header(const HeldHeader& held);

// Binds EventHeader: the fields as the package shows them, the codes, the export and its
// refusal, pickling as the stored bytes.
void bind_event_header(pybind11::module_& module);

}  // namespace kvo::python
