#pragma once

// The precompiled headers of the test programs: the libraries' set plus GoogleTest.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "cmake/pch/library_headers.hpp"
