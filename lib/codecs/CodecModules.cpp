// The codec modules register here.
