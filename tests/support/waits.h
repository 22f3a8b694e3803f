#pragma once

// The deadline for what must happen (a box, an answer, bytes on the line). On a busy machine, a
// fresh root building its sanitizer, fuzz and Windows trees beside the tests, a few seconds fail
// sound tests; a generous deadline costs time only when a test fails. Waits that show that
// nothing happens keep their own short windows.
namespace testwaits {
constexpr int mustHappenMs = 30000;
}
