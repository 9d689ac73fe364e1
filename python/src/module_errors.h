// The package's errors, raised straight from the C++ of the extension: a pybind11 exception
// translator turns these C++ types into the package's own exception classes (kvo.InvalidEventFile,
// kvo.ExportRefused, kvo.CodesRefused, defined in python/kvo/__init__.py and handed to the
// extension once at import), with their reason, their status (the bound enumerations kvo.Status
// and kvo.ExportRefusal) and, for codes, the codes that could be made.
#pragma once

#include <optional>
#include <string>

#include <pybind11/pybind11.h>

#include <kvo/export.h>
#include <kvo/status.h>

namespace kvo::python {

// The bytes are no valid event file: raised as kvo.InvalidEventFile(status_text, status).
struct InvalidEventFileError {
    Status status;
};

// An export the library refuses (a code, the record format, the rate, the start, no samples):
// raised as kvo.ExportRefused(reason, refusal), the refusal None where the library gives no code
// (an event without samples).
struct ExportRefusedError {
    std::string reason;
    std::optional<ExportRefusal> refusal;
};

// Codes the library cannot give whole: raised as kvo.CodesRefused(reason, codes, refusal), codes
// a kvo.Codes of those that could be made ("" where not).
struct CodesRefusedError {
    std::string reason;
    ExportRefusal refusal;
    Codes codes;
};

// kvo.Codes of `codes` (a plain tuple before the package has handed its classes over).
pybind11::object codes_tuple(const Codes& codes);

// Binds the enumerations Status and ExportRefusal, the translator, and use_package_types, by
// which the package hands over its exception classes and Codes.
void bind_errors(pybind11::module_& module);

}  // namespace kvo::python
