// kvo2mseed [options] INPUT.kvo OUTPUT.mseed
#include <kvo/mseed.h>

#include "export/export_run.h"

// Supplies the name, output argument, description and miniSEED format that make up this
// converter's `export_program`.
const kvo::ExportProgram kvo::export_program{
    "kvo2mseed", "OUTPUT.mseed",
    "Converts one KVO event file into miniSEED 2 data records (UTC start, exact rate).",
    kvo::mseed_format};
