#pragma once
// The range checks a controller constant read from a file must pass before anything
// indexes it: the evaluation looks states, trees, children and values up without checks.
namespace kinetor
{
namespace animation
{
struct ControllerConstant;

// True when every index of the constant stays inside its table. Otherwise logs
// "Invalid controller constant: %s" naming the first bad field and answers false; the
// owner then drops the constant.
bool ValidateControllerConstant(const ControllerConstant& constant);
} // namespace animation
} // namespace kinetor
