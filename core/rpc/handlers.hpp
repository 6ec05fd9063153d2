#pragma once

// The handlers of the methods whose modules have landed, by the names that the method list
// gives them. Each group of methods declares its handlers in a header of its own, included
// here.
