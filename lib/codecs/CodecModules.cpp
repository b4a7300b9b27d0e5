// TEAM NOTE (temporary): every engineer must read /work/main/READ-FIRST-HELPERS.md before editing or committing.
// The codec modules register here.
