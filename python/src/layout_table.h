// _kvo.layout: the event file's fields by name, with their encoding, file offset and size, taken
// from the library's layout table (kvo/layout.h). The module's tests build their event files
// from it (python/tests/event_files.py), so that no offset is written down a second time.
#pragma once

#include <pybind11/pybind11.h>

namespace kvo::python {

// Adds layout to the extension module.
void bind_layout_table(pybind11::module_& module);

}  // namespace kvo::python
