// The module's outputs through the programs' own guarded output (host/output_file.h, src/host/include):
// Event.write_sac and Event.write_mseed, kvo plot's pictures and kvo quakeml's and stationxml's
// XML to a path (write_path: no event file is overwritten, and an existing file is replaced whole
// or not at all), and the checks of a descriptor written to (a file object, kvo's standard
// output).
#pragma once

#include <pybind11/pybind11.h>

namespace kvo::python {

// Adds write_path, check_descriptor and descriptor_refusal to the extension module.
void bind_output_file(pybind11::module_& module);

}  // namespace kvo::python
