// An event's prefix and header as stored, with the library's Header decoded from them once: the
// record behind every kvo.Event (bound as _kvo.EventHeader). The package's Header fields, the
// codes, the writers and the plugin's refusal all read this one decode; nothing parses the
// stored bytes again.
#pragma once

#include <pybind11/pybind11.h>

#include <kvo/header.h>
#include <kvo/layout.h>
#include <kvo/reader.h>

namespace kvo::python {

struct HeldHeader {
    FilePrefix prefix;
    EventHeader header;
    Header decoded;
};

// The held header of an event opened with Status::ok.
HeldHeader hold_header(const EventFile& event);

// Binds EventHeader: the fields as the package shows them, the codes, the export and its
// refusal, pickling as the stored bytes.
void bind_event_header(pybind11::module_& module);

}  // namespace kvo::python
