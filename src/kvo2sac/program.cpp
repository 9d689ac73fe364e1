// kvo2sac [options] INPUT.kvo OUTPUT.sac
#include <kvo/sac.h>

#include "export/export_run.h"

// Supplies the name, output argument, description and SAC format that make up this converter's
// `export_program`.
const kvo::ExportProgram kvo::export_program{
    "kvo2sac", "OUTPUT.sac",
    "Converts one KVO event file into a SAC file (version 6, little-endian binary).",
    kvo::sac_format};
