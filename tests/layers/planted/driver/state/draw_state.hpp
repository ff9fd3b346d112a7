// A ground-floor header that reaches up to the top: the layer check must refuse it.
#pragma once

#include "platform/hw.hpp"
#include "frame/dispatch.hpp"
