// An event's prefix and header as stored (kvo::FilePrefix and kvo::EventHeader, the raw records),
// and the library's Header decoded from them once, when first asked for (a read that wants only
// the samples never needs it): the record behind every kvo.Event (bound as _kvo.StoredHeader).
// The package's Header fields, the codes, the writers and the plugin's refusal all read this one
// decode; nothing parses the stored bytes again.
#pragma once

#include <cstdint>
#include <optional>

#include <pybind11/pybind11.h>

#include <kvo/header.h>
#include <kvo/layout.h>
#include <kvo/reader.h>

namespace kvo::python {

struct StoredHeader {
    FilePrefix prefix;
    EventHeader header;
    std::int32_t sample_count;
    mutable std::optional<Header> decoded;  // made by decoded_header; the lock is held then
};

// The stored header of an event opened with Status::ok.
StoredHeader stored_header(const EventFile& event);

// The library's decode of the stored header, made on the first call.
const Header& decoded_header(const StoredHeader& held);

// Binds StoredHeader: the fields as the package shows them, the codes, the export and its
// refusal, pickling as the stored bytes (also as EventHeader, the name pickles of kvo 1.0.0 give).
void bind_stored_header(pybind11::module_& module);

}  // namespace kvo::python
