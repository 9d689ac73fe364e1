// The kvo library: reading KVO event files and exporting them. Includes every installed part of
// its interface; the miniSEED writer (kvo/mseed.h) is the library kvo_mseed's, over libmseed,
// and is not installed.
#pragma once

#include <kvo/export.h>
#include <kvo/header.h>
#include <kvo/layout.h>
#include <kvo/reader.h>
#include <kvo/sac.h>
#include <kvo/stations.h>
#include <kvo/status.h>
#include <kvo/version.h>
