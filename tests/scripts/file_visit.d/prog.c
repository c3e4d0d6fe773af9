/* Defines one int object named main and no function at all. */
int main;
