#pragma once
// What another part of the client plugs into a page or window (factories, dialogs): one value per
// type for the whole run, empty until something is plugged in.
namespace views {
template <class T>
T& plugged()
{
    static T value {};
    return value;
}
} // namespace views
