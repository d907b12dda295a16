// The entrena program is being written.
