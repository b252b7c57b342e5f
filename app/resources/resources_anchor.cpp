// The resources library carries only compiled-in resources; this unit gives it a body.
namespace pontabo::resources {
int anchor() { return 0; }
}  // namespace pontabo::resources
