// The kvo library: reading KVO event files. Includes every part of its interface.
#pragma once

#include <kvo/header.h>
#include <kvo/layout.h>
#include <kvo/reader.h>
#include <kvo/status.h>
#include <kvo/version.h>
