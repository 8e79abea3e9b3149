#pragma once
// Everything a view needs to build elements: include this one header.

#include "oskel/constructors.h"
#include "oskel/controls.h"
#include "oskel/edit_binding.h"
#include "oskel/element.h"
#include "oskel/element_builders.h"
#include "oskel/handlers.h"
#include "oskel/live_binding.h"
#include "oskel/memo.h"
