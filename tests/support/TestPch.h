#pragma once
// Headers nearly every test includes, compiled once for all test
// executables: GoogleTest and GoogleMock alone cost several seconds per
// file otherwise.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "support/TestSupport.h"
