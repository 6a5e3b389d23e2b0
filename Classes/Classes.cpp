// Anchors the library while its folders fill up; holds no code of its own.
namespace classes_anchor {
int unused = 0;
}
