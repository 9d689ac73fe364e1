// Event.write_sac and Event.write_mseed to a path, through the programs' own guarded output
// (host/output_file.h, src/host/include): no event file is overwritten, and an existing file is
// replaced whole or not at all.
#pragma once

#include <pybind11/pybind11.h>

namespace kvo::python {

// Adds write_path to the extension module.
void bind_output_file(pybind11::module_& module);

}  // namespace kvo::python
